// pipe_io.h: recv and send with MSG_DONTWAIT after poll(2) said ready.
#include "platform/posix/pipe_io.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/os_error.h"

namespace morvane::platform::posix {

std::optional<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path needs room for its closing NUL, which the copy below includes: with Linux's 108-byte
  // sun_path, 107 bytes fit and 108 do not.
  if (path.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

OsResult<std::string> recv_some(int fd, std::size_t max, std::optional<SteadyTime> deadline, int stop) {
  std::string buf(max, '\0');
  for (;;) {
    if (auto ready = wait_ready(fd, POLLIN, deadline, stop); !ready) return std::unexpected(ready.error());
    ssize_t n = ::recv(fd, buf.data(), max, MSG_DONTWAIT);
    // Readiness can be gone by the time recv runs. MSG_DONTWAIT then gives EAGAIN instead of
    // blocking past the deadline, and the loop waits again with the same deadline.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return std::unexpected(os_error(errno));
    buf.resize(static_cast<std::size_t>(n));
    return buf;
  }
}

OsResult<void> send_all(int fd, std::string_view bytes, std::optional<SteadyTime> deadline, int stop) {
  while (!bytes.empty()) {
    if (auto ready = wait_ready(fd, POLLOUT, deadline, stop); !ready) return ready;
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return std::unexpected(os_error(errno));
    // The socket may take only part of the bytes: if 4 of 10 go out, the next round waits and
    // sends the other 6. Empty input succeeds without a wait.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace morvane::platform::posix
