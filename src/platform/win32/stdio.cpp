// Standard input and output of platform/stdio.h on Win32: ReadFile and
// WriteFile on GetStdHandle's handles, raw bytes (no text-mode translation
// of line ends or Ctrl-Z, which would corrupt a native-messaging frame), and
// the C runtime's streams on the same handles put into binary mode
// (_setmode) as well.
#include "platform/stdio.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <string>

#include "platform/win32/os_error.h"

namespace morvane::platform {

namespace {

// The frames bypass the C runtime, but anything else that reaches these
// handles through it (a library writing to stdout, the fflush before the
// process ends) must not have "\n" widened or stop at a Ctrl-Z either.
void crt_streams_binary() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A stream without a handle (a program started without one) has a
    // negative number, which _setmode would take for a caller's fault.
    for (FILE* stream : {stdin, stdout})
      if (const int fd = _fileno(stream); fd >= 0) (void)_setmode(fd, _O_BINARY);
  });
}

}  // namespace

OsResult<std::string> stdin_read_exact(std::size_t n) {
  crt_streams_binary();
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string out(n, '\0');
  std::size_t done = 0;
  while (done < n) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 20));
    if (!ReadFile(in, out.data() + done, want, &got, nullptr)) {
      const DWORD err = GetLastError();
      if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) break;  // the writer closed its end
      return std::unexpected(win32::os_error(err));
    }
    if (got == 0) break;
    done += got;
  }
  out.resize(done);
  return out;
}

OsResult<void> stdout_write_flush(std::string_view bytes) {
  crt_streams_binary();
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(out, bytes.data() + done, chunk, &n, nullptr)) return std::unexpected(win32::last_os_error());
    done += n;
  }
  return {};
}

bool has_error_output() {
  // A GUI program started without one has no handle; a handle that is no
  // file, pipe or console (FILE_TYPE_UNKNOWN) is not read by anyone either.
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  return err && err != INVALID_HANDLE_VALUE && GetFileType(err) != FILE_TYPE_UNKNOWN;
}

void error_output_line(std::string_view line) {
  if (!has_error_output()) return;
  std::string text(line);
  text += '\n';
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD n = 0;
    if (!WriteFile(err, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr) || n == 0) return;
    done += n;
  }
}

}  // namespace morvane::platform
