#include "platform/pipe_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/pipe_path.h"
#include "platform/posix/pipe_server_place.h"

namespace morvane::platform {

namespace {

using posix::FileId;
using posix::pipe_os_error;

OsError timeout_error() {
  OsError e;
  e.code = kPipeErrorTimeout;
  e.message = "The wait operation timed out.";
  return e;
}

// Waits until `fd` is ready for `events`; a zero time-out waits for ever.
OsResult<void> wait_ready(int fd, short events, std::chrono::milliseconds timeout) {
  int ms = timeout.count() > 0 ? static_cast<int>(timeout.count()) : -1;
  pollfd p{fd, events, 0};
  for (;;) {
    int rc = ::poll(&p, 1, ms);
    if (rc > 0) return {};
    if (rc == 0) return std::unexpected(timeout_error());
    if (errno != EINTR) return std::unexpected(pipe_os_error(errno));
  }
}

bool fill_address(const std::string& path, sockaddr_un& addr) {
  addr = sockaddr_un{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

class SocketPipeInstance final : public NamedPipeInstance {
 public:
  SocketPipeInstance(int listen_fd, std::string path, FileId id, std::chrono::milliseconds timeout)
      : listen_fd_(listen_fd), path_(std::move(path)), id_(id), timeout_(timeout) {}
  ~SocketPipeInstance() override {
    close_client();
    stop_listening();
  }
  SocketPipeInstance(const SocketPipeInstance&) = delete;
  SocketPipeInstance& operator=(const SocketPipeInstance&) = delete;

  OsResult<void> connect() override {
    if (client_fd_ >= 0) return {};  // ERROR_PIPE_CONNECTED
    if (listen_fd_ < 0) return std::unexpected(pipe_os_error(EBADF));
    int fd = -1;
    do {
      fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(pipe_os_error(errno));
    // One instance serves one client: later clients find no pipe.
    stop_listening();
    client_fd_ = fd;
    if (!peer_is_us()) {
      close_client();
      return std::unexpected(pipe_os_error(EACCES));
    }
    return {};
  }

  OsResult<std::string> read_some(std::size_t max) override {
    if (client_fd_ < 0) return std::unexpected(pipe_os_error(ENOTCONN));
    std::string buf(max, '\0');
    for (;;) {
      if (auto ready = wait_ready(client_fd_, POLLIN, timeout_); !ready) return std::unexpected(ready.error());
      ssize_t n = ::recv(client_fd_, buf.data(), max, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0) return std::unexpected(pipe_os_error(errno));
      buf.resize(static_cast<std::size_t>(n));
      return buf;
    }
  }

  OsResult<void> write_all(std::string_view bytes) override {
    if (client_fd_ < 0) return std::unexpected(pipe_os_error(ENOTCONN));
    std::size_t done = 0;
    while (done < bytes.size()) {
      if (auto ready = wait_ready(client_fd_, POLLOUT, timeout_); !ready) return ready;
      // MSG_NOSIGNAL: a client that went away is an error value, not SIGPIPE.
      ssize_t n = ::send(client_fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0) return std::unexpected(pipe_os_error(errno));
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

  // A Unix socket hands written bytes to the peer's queue at once; they stay
  // readable after we close.
  OsResult<void> flush() override { return {}; }

  OsResult<void> disconnect() override {
    if (client_fd_ < 0) return std::unexpected(pipe_os_error(ENOTCONN));
    ::shutdown(client_fd_, SHUT_RDWR);
    close_client();
    return {};
  }

 private:
  bool peer_is_us() const {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(client_fd_, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
  }
  void stop_listening() {
    if (listen_fd_ < 0) return;
    ::close(listen_fd_);
    listen_fd_ = -1;
    posix::unlink_if_same(path_, id_);
  }
  void close_client() {
    if (client_fd_ < 0) return;
    ::close(client_fd_);
    client_fd_ = -1;
  }

  int listen_fd_;
  int client_fd_ = -1;
  std::string path_;
  FileId id_;
  std::chrono::milliseconds timeout_;
};

// Binds and listens under a temporary name beside the final one.
OsResult<int> listen_at(const std::string& temp) {
  sockaddr_un addr{};
  if (!fill_address(temp, addr)) return std::unexpected(pipe_os_error(ENAMETOOLONG));
  if (auto cleared = posix::clear_socket_path(temp); !cleared) return std::unexpected(cleared.error());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(pipe_os_error(errno));
  // The folder is ours alone, so nobody reaches the socket before chmod.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(temp.c_str(), 0600) != 0 ||
      ::listen(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(pipe_os_error(err));
  }
  return fd;
}

}  // namespace

OsResult<std::unique_ptr<NamedPipeInstance>> pipe_create_instance(std::string_view name,
                                                                  const NamedPipeParams& params) {
  std::string path = posix::pipe_socket_path(name);
  std::string dir = path.substr(0, path.rfind('/'));
  if (auto ok = posix::ensure_private_dir(dir); !ok) return std::unexpected(ok.error());
  sockaddr_un probe{};
  if (!fill_address(path, probe)) return std::unexpected(pipe_os_error(ENAMETOOLONG));
  if (auto cleared = posix::clear_socket_path(path); !cleared) return std::unexpected(cleared.error());

  std::string temp = path + "." + std::to_string(::getpid()) + ".new";
  auto fd = listen_at(temp);
  if (!fd) return std::unexpected(fd.error());
  // link() never replaces: whatever appeared at the path meanwhile stays.
  int linked = ::link(temp.c_str(), path.c_str());
  int err = errno;
  ::unlink(temp.c_str());
  FileId id;
  if (linked != 0 || !posix::socket_id(path, id)) {
    ::close(*fd);
    return std::unexpected(pipe_os_error(linked != 0 ? err : ENOENT));
  }
  return std::unique_ptr<NamedPipeInstance>(new SocketPipeInstance(*fd, path, id, params.io_timeout));
}

}  // namespace morvane::platform
