// hold_file of platform/harness.h on Win32: CreateFileW with the share mode
// the test asks for, kept open while the thread sleeps.
#include "platform/harness.h"

#include <windows.h>

#include <thread>

#include "platform/win32/os_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

OsResult<void> hold_file(std::string_view path, HoldShare share, std::chrono::milliseconds hold,
                         const std::function<void()>& on_held) {
  const DWORD mode = share == HoldShare::nothing ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  win32::UniqueHandle h(CreateFileW(win32::wide_path(path).c_str(), GENERIC_READ, mode, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return std::unexpected(win32::last_os_error("CreateFileW"));
  on_held();
  std::this_thread::sleep_for(hold);
  return {};
}

}  // namespace morvane::platform
