// pipe_open.h: CreateFileW, WaitNamedPipeW.
#include "platform/win32/pipe_open.h"

#include <algorithm>

#include "platform/win32/os_error.h"

namespace morvane::platform::win32 {

namespace {
constexpr DWORD kWaitSliceMs = 100;
}  // namespace

OsResult<UniqueHandle> open_pipe_client(const std::wstring& path, DWORD flags, SteadyTime give_up) {
  for (;;) {
    UniqueHandle h(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr));
    if (h) return h;
    const DWORD err = GetLastError();
    const DWORD left = wait_ms(give_up);
    if (err != ERROR_PIPE_BUSY || left == 0) return std::unexpected(os_error(err));
    // The server makes its next instance as soon as it takes a client. The
    // wait goes in slices: under wine a wait that began while the last
    // instance was closing never sees the next one. (A wait of 0 would be
    // the pipe's default time-out, not none.)
    if (!WaitNamedPipeW(path.c_str(), std::min<DWORD>(left, kWaitSliceMs))) {
      const DWORD wait_err = GetLastError();
      if (wait_err != ERROR_SEM_TIMEOUT && wait_err != ERROR_FILE_NOT_FOUND)
        return std::unexpected(os_error(wait_err));
    }
  }
}

}  // namespace morvane::platform::win32
