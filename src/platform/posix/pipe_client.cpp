#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pipe.h"
#include "platform/posix/pipe_path.h"
#include "platform/posix/world.h"

namespace morvane::platform {

namespace posix {

std::string pipe_socket_path(std::string_view name) {
  return world_path("pipes/" + std::string(name));
}

}  // namespace posix

namespace {

OsError error_of(int code) {
  OsError e;
  e.code = code;
  e.message = std::strerror(code);
  e.not_found = code == ENOENT || code == ECONNREFUSED;
  return e;
}

class SocketPipe final : public PipeConnection {
 public:
  explicit SocketPipe(int fd) : fd_(fd) {}
  ~SocketPipe() override { ::close(fd_); }
  SocketPipe(const SocketPipe&) = delete;
  SocketPipe& operator=(const SocketPipe&) = delete;

  OsResult<void> write_all(std::string_view bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // MSG_NOSIGNAL: a closed peer is an error value, not a SIGPIPE death.
      ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(error_of(errno));
      }
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

  OsResult<std::string> read_some(std::size_t max) override {
    std::string buf(max, '\0');
    for (;;) {
      ssize_t n = ::recv(fd_, buf.data(), max, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(error_of(errno));
      buf.resize(static_cast<std::size_t>(n));
      return buf;
    }
  }

 private:
  int fd_;
};

}  // namespace

OsResult<std::unique_ptr<PipeConnection>> pipe_connect(std::string_view name) {
  std::string path = posix::pipe_socket_path(name);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return std::unexpected(error_of(ENAMETOOLONG));
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(error_of(errno));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int err = errno;
    ::close(fd);
    return std::unexpected(error_of(err));
  }
  return std::unique_ptr<PipeConnection>(new SocketPipe(fd));
}

}  // namespace morvane::platform
