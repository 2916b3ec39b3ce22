// posix backend of platform/local_socket.h: Unix domain stream sockets, bound
// under umask 077 so the name is owner-only from the moment it exists; the
// place is cleared by the same rules as a pipe's (pipe_server_place.h).
#include "platform/local_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/posix/os_error.h"
#include "platform/posix/pipe_server_place.h"
#include "platform/posix/unique_fd.h"

namespace morvane::platform {

namespace {

using posix::UniqueFd;

// Carries byte streams between local processes over Unix domain sockets. local_listen prepares the
// path and returns a SocketListener, whose accept turns a waiting client into a SocketStream;
// local_connect gives the other side the same type. Each object owns its descriptor through a
// UniqueFd. Both entry points build their address here, where a path that leaves no room in
// sun_path for the closing null is refused rather than cut short.
std::optional<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr.sun_path)) return std::nullopt;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

class SocketStream final : public LocalStream {
 public:
  explicit SocketStream(UniqueFd fd) : fd_(std::move(fd)) {}

  OsResult<void> write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL: a closed peer is an error value, not a SIGPIPE death.
      ssize_t n =
          posix::retry_on_eintr([&] { return ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL); });
      // A send of 0 sets no errno, so it is reported as EPIPE.
      if (n <= 0) return std::unexpected(posix::os_error(n < 0 ? errno : EPIPE));
      // send may take just a part: if 4 of 10 bytes went out, the next round sends the other 6.
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }

  // Waits until something arrives and may return fewer than max bytes. For a max above 0, an empty
  // string means the peer has finished writing.
  OsResult<std::string> read_some(std::size_t max) override {
    std::string buf(max, '\0');
    ssize_t n = posix::retry_on_eintr([&] { return ::recv(fd_.get(), buf.data(), max, 0); });
    if (n < 0) return std::unexpected(posix::last_os_error());
    buf.resize(static_cast<std::size_t>(n));
    return buf;
  }

  // Closes just the sending half: the peer sees the end of the stream, while read_some can still
  // collect its answer.
  void end_writing() override { ::shutdown(fd_.get(), SHUT_WR); }

 private:
  UniqueFd fd_;
};

class SocketListener final : public LocalListener {
 public:
  explicit SocketListener(UniqueFd fd) : fd_(std::move(fd)) {}

  // Has three outcomes: a stream, a null pointer when no client came within the limit, or an
  // error. Callers must test for null before using the result.
  OsResult<std::unique_ptr<LocalStream>> accept(std::chrono::milliseconds limit) override {
    pollfd p{fd_.get(), POLLIN, 0};
    int r = posix::retry_on_eintr([&] { return ::poll(&p, 1, static_cast<int>(limit.count())); });
    if (r < 0) return std::unexpected(posix::last_os_error());
    if (r == 0) return std::unique_ptr<LocalStream>();
    UniqueFd client(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    // A client that left before it was taken is no client.
    if (!client && errno == ECONNABORTED) return std::unique_ptr<LocalStream>();
    if (!client) return std::unexpected(posix::last_os_error());
    return std::make_unique<SocketStream>(std::move(client));
  }

 private:
  UniqueFd fd_;
};

}  // namespace

OsResult<std::unique_ptr<LocalListener>> local_listen(std::string_view path_text) {
  const std::string path(path_text);
  auto addr = socket_address(path);
  // Checked before the place is cleared, so a path that is too long leaves the file system
  // untouched.
  if (!addr) return std::unexpected(posix::os_error(ENAMETOOLONG));
  if (auto r = posix::clear_socket_path(path); !r) return std::unexpected(r.error());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(posix::last_os_error());
  // The umask belongs to the whole process, so it is narrowed for the bind alone and put back
  // whether or not that succeeds.
  mode_t old = ::umask(0077);
  int b = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof(*addr));
  // Saved at once, because later calls may overwrite errno before it is reported.
  int bind_errno = errno;
  ::umask(old);
  if (b != 0) return std::unexpected(posix::os_error(bind_errno));
  ::chmod(path.c_str(), 0600);
  // Clients are refused until listen runs, so none gets in before the mode is set.
  if (::listen(fd.get(), 16) != 0) return std::unexpected(posix::last_os_error());
  return std::make_unique<SocketListener>(std::move(fd));
}

OsResult<std::unique_ptr<LocalStream>> local_connect(std::string_view path_text) {
  const std::string path(path_text);
  auto addr = socket_address(path);
  if (!addr) return std::unexpected(posix::os_error(ENAMETOOLONG));
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(posix::last_os_error());
  // A missing path fails here, and so does a socket file that nobody listens on any more.
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof(*addr)) != 0)
    return std::unexpected(posix::last_os_error());
  return std::make_unique<SocketStream>(std::move(fd));
}

}  // namespace morvane::platform
