// Standard input and output of platform/stdio.h on Win32: ReadFile and
// WriteFile on GetStdHandle's handles, raw bytes (no text-mode translation
// of line ends, which would corrupt a native-messaging frame's length).
#include "platform/stdio.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/os_error.h"

namespace morvane::platform {

OsResult<std::string> stdin_read_exact(std::size_t n) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string out(n, '\0');
  std::size_t done = 0;
  while (done < n) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 20));
    if (!ReadFile(in, out.data() + done, want, &got, nullptr)) {
      const DWORD err = GetLastError();
      if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) break;  // the writer closed its end
      return std::unexpected(win32::os_error("ReadFile", err));
    }
    if (got == 0) break;
    done += got;
  }
  out.resize(done);
  return out;
}

OsResult<void> stdout_write_flush(std::string_view bytes) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(out, bytes.data() + done, chunk, &n, nullptr)) return std::unexpected(win32::last_os_error("WriteFile"));
    done += n;
  }
  return {};
}

}  // namespace morvane::platform
