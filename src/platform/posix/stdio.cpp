#include "platform/stdio.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace morvane::platform {

namespace {
OsError error_of(int code) { return OsError{code, std::strerror(code), false}; }
}  // namespace

OsResult<std::string> stdin_read_exact(std::size_t n) {
  std::string out(n, '\0');
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(0, out.data() + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::unexpected(error_of(errno));
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  out.resize(done);
  return out;
}

OsResult<void> stdout_write_flush(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t r = ::write(1, bytes.data() + done, bytes.size() - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::unexpected(error_of(errno));
    done += static_cast<std::size_t>(r);
  }
  return {};
}

}  // namespace morvane::platform
