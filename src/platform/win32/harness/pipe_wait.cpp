// Win32 backend of platform/harness.h's pipe wait: WaitNamedPipeW, which
// fails at once with ERROR_FILE_NOT_FOUND while no instance of the name
// exists, so that case is asked again until the limit.
#include <windows.h>

#include <thread>

#include "platform/harness.h"
#include "platform/win32/pipe_path.h"

namespace morvane::platform {

bool pipe_wait_instance(std::string_view name, std::chrono::milliseconds limit) {
  const std::wstring path = win32::pipe_path(name);
  const auto give_up = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= give_up) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - now).count();
    if (WaitNamedPipeW(path.c_str(), static_cast<DWORD>(left > 0 ? left : 1))) return true;
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace morvane::platform
