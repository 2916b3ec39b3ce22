// hold_file of platform/harness.h on Win32: the file opened with the share
// mode the test asks for (win32/harness/file_hold.h), kept open while the thread sleeps.
#include "platform/harness.h"

#include <windows.h>

#include <thread>

#include "platform/win32/harness/file_hold.h"

namespace morvane::platform {

OsResult<void> hold_file(std::string_view path, HoldShare share, std::chrono::milliseconds hold,
                         const std::function<void()>& on_held) {
  const DWORD mode = share == HoldShare::nothing ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  auto h = win32::open_shared(path, mode);
  if (!h) return std::unexpected(h.error());
  on_held();
  std::this_thread::sleep_for(hold);
  return {};
}

}  // namespace morvane::platform
