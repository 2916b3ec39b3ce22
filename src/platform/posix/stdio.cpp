// posix backend of platform/stdio.h: read(2)/write(2) on descriptors 0, 1, 2.
#include "platform/stdio.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/posix/os_error.h"

namespace morvane::platform {

using posix::last_os_error;
using posix::retry_on_eintr;

// One read may deliver only part of the request, as on a pipe, so the loop continues until n bytes
// are there. End of input is no error: asked for 4 bytes when 2 remain, it returns 2, so callers
// must compare the size.
OsResult<std::string> stdin_read_exact(std::size_t n) {
  std::string out(n, '\0');
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = retry_on_eintr([&] { return ::read(0, out.data() + done, n - done); });
    if (r < 0) return std::unexpected(last_os_error());
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  out.resize(done);
  return out;
}

OsResult<void> stdout_write_flush(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only some of the bytes; done marks where the next one resumes. Nothing is
    // buffered in the process.
    ssize_t r = retry_on_eintr([&] { return ::write(1, bytes.data() + done, bytes.size() - done); });
    if (r < 0) return std::unexpected(last_os_error());
    done += static_cast<std::size_t>(r);
  }
  return {};
}

// Reading the descriptor flags fails when descriptor 2 is closed, and writes nothing.
bool has_error_output() { return ::fcntl(2, F_GETFD) != -1; }

void error_output_line(std::string_view line) {
  if (!has_error_output()) return;
  std::string text(line);
  text += '\n';
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t r = retry_on_eintr([&] { return ::write(2, text.data() + done, text.size() - done); });
    if (r <= 0) return;  // nobody to tell that the error output failed
    done += static_cast<std::size_t>(r);
  }
}

}  // namespace morvane::platform
