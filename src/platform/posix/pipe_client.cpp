// posix backend of platform/pipe.h: a named pipe's client is a Unix domain
// stream socket connected to pipes/NAME under the platform folder
// (pipe_path.h); who serves it, by pipe_peer.h. A socket that nobody listens
// on is a pipe without an instance, and one whose only instance has its
// client queued is busy: both refuse the connect at once.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pipe.h"
#include "platform/posix/os_error.h"
#include "platform/posix/pipe_path.h"
#include "platform/posix/pipe_peer.h"
#include "platform/posix/unique_fd.h"
#include "platform/world.h"

namespace morvane::platform {

namespace posix {

std::string pipe_socket_path(std::string_view name) {
  return world_path("pipes/" + std::string(name));
}

}  // namespace posix

namespace {

// A socket that nobody listens on is a pipe with no instance: the same
// "not found" as a missing path, as CreateFileW reports both.
OsError error_of(int code) {
  OsError e = posix::os_error(code);
  e.not_found = e.not_found || code == ECONNREFUSED;
  return e;
}

class SocketPipe final : public PipeConnection {
 public:
  explicit SocketPipe(posix::UniqueFd fd) : fd_(std::move(fd)) {}

  OsResult<void> write_all(std::string_view bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // MSG_NOSIGNAL: a closed peer is an error value, not a SIGPIPE death.
      ssize_t n = posix::retry_on_eintr(
          [&] { return ::send(fd_.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL); });
      if (n < 0) return std::unexpected(error_of(errno));
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

  OsResult<std::string> read_some(std::size_t max) override {
    std::string buf(max, '\0');
    ssize_t n = posix::retry_on_eintr([&] { return ::recv(fd_.get(), buf.data(), max, 0); });
    if (n < 0) return std::unexpected(error_of(errno));
    buf.resize(static_cast<std::size_t>(n));
    return buf;
  }

  bool served_by_our_user() override { return posix::pipe_served_by_our_user(fd_.get()); }
  OsResult<std::string> server_program_path() override { return posix::peer_program_path(fd_.get()); }

 private:
  posix::UniqueFd fd_;
};

// Connects without waiting: an instance that already has its one client
// queued is busy (ERROR_PIPE_BUSY), and a client of a named pipe does not
// wait for a busy one. Blocking again afterwards.
OsResult<posix::UniqueFd> connect_at_once(const sockaddr_un& addr) {
  posix::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return std::unexpected(error_of(errno));
  if (posix::retry_on_eintr([&] {
        return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
      }) != 0)
    return std::unexpected(error_of(errno));
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return std::unexpected(error_of(errno));
  return fd;
}

}  // namespace

OsResult<std::unique_ptr<PipeConnection>> pipe_connect(std::string_view name) {
  std::string path = posix::pipe_socket_path(name);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return std::unexpected(error_of(ENAMETOOLONG));
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  auto fd = connect_at_once(addr);
  if (!fd) return std::unexpected(fd.error());
  return std::unique_ptr<PipeConnection>(new SocketPipe(std::move(*fd)));
}

}  // namespace morvane::platform
