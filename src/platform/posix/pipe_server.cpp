// posix backend of platform/pipe_server.h: one listening Unix domain socket
// per pipe instance, poll(2) for the client deadline (pipe_io.h),
// SO_PEERCRED for the peer (pipe_peer.h).
//
// The instance is a listening Unix socket at pipes/NAME under the platform
// folder (pipe_path.h). The folder is entered by the user only (0700), the
// socket is 0600, and a peer of another user is refused. The socket is bound
// under a temporary name and renamed into place once it listens, so the path
// exists exactly while an instance waits for a client; after the client is
// taken the path is removed again. An instance takes exactly one client, as
// on Windows: the listener queues at most one connection, and once one is
// queued the listener refuses every further connect before the client is
// accepted, so no client is ever queued on an instance that is about to
// close. A stale socket of ours (nobody listens on it) is replaced; a path
// that is anything else is never unlinked and the creation fails. A live
// socket at the path refuses the creation whether or not first_instance is
// set: instances here follow one another, the next made once the last has
// its client. A Unix socket's bytes stay readable after the server closes,
// but wait_for_close() waits for the client's end all the same, as on
// Windows. The buffer sizes and instance count are Windows's alone.
#include "platform/pipe_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/posix/os_error.h"
#include "platform/posix/pipe_path.h"
#include "platform/posix/pipe_peer.h"
#include "platform/posix/pipe_server_place.h"
#include "platform/posix/pipe_io.h"
#include "platform/posix/unique_fd.h"

namespace morvane::platform {

namespace {

using posix::FileId;
using posix::os_error;
using posix::retry_on_eintr;
using posix::UniqueFd;

using Clock = std::chrono::steady_clock;
using posix::wait_ready;

class SocketPipeInstance final : public NamedPipeInstance {
 public:
  SocketPipeInstance(UniqueFd listen_fd, std::string path, FileId id, std::chrono::milliseconds deadline)
      : listen_fd_(std::move(listen_fd)), path_(std::move(path)), id_(id), client_deadline_(deadline) {}
  ~SocketPipeInstance() override { stop_listening(); }
  SocketPipeInstance(const SocketPipeInstance&) = delete;
  SocketPipeInstance& operator=(const SocketPipeInstance&) = delete;

  OsResult<void> connect() override {
    auto came = connect_by(std::nullopt);
    if (!came) return std::unexpected(came.error());
    return {};
  }

  OsResult<bool> connect_within(std::chrono::milliseconds limit) override { return connect_by(Clock::now() + limit); }

  OsResult<std::string> read_some(std::size_t max) override {
    if (!client_) return std::unexpected(os_error(ENOTCONN));
    return posix::recv_some(client_.get(), max, deadline_);
  }

  OsResult<void> write_all(std::string_view bytes) override {
    if (!client_) return std::unexpected(os_error(ENOTCONN));
    return posix::send_all(client_.get(), bytes, deadline_);
  }

  OsResult<void> disconnect() override {
    if (!client_) return std::unexpected(os_error(ENOTCONN));
    ::shutdown(client_.get(), SHUT_RDWR);
    client_.reset();
    return {};
  }

 private:
  // Waits for the client until `until` (none: for ever).
  OsResult<bool> connect_by(std::optional<Clock::time_point> until) {
    if (client_) return true;  // ERROR_PIPE_CONNECTED
    if (!listen_fd_) return std::unexpected(os_error(EBADF));
    if (auto queued = wait_ready(listen_fd_.get(), POLLIN, until); !queued) {
      if (until && queued.error().code == kOsErrorTimeout) return false;
      return std::unexpected(queued.error());
    }
    // Refuse every later connect before taking this one: a connect that
    // found the path a moment ago is refused now rather than queued on an
    // instance that is about to close (queued connections stay acceptable).
    ::shutdown(listen_fd_.get(), SHUT_RD);
    UniqueFd fd(retry_on_eintr([&] { return ::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC); }));
    const int err = errno;
    // One instance serves one client: later clients find no pipe.
    stop_listening();
    if (!fd) return std::unexpected(os_error(err));
    // The server's own check is never the test's foreign server.
    if (!posix::peer_is_our_user(fd.get(), posix::pipe_peer_calls().real())) return std::unexpected(os_error(EACCES));
    client_ = std::move(fd);
    if (client_deadline_.count() > 0) deadline_ = Clock::now() + client_deadline_;
    return true;
  }

  void stop_listening() {
    if (!listen_fd_) return;
    listen_fd_.reset();
    posix::unlink_if_same(path_, id_);
  }

  UniqueFd listen_fd_;
  UniqueFd client_;
  std::string path_;
  FileId id_;
  std::chrono::milliseconds client_deadline_;
  std::optional<Clock::time_point> deadline_;
};

// Binds and listens under a temporary name beside the final one. A backlog
// of 0 queues one connection at most; further connects find it full.
OsResult<UniqueFd> listen_at(const std::string& temp) {
  auto addr = posix::socket_address(temp);
  if (!addr) return std::unexpected(os_error(ENAMETOOLONG));
  if (auto cleared = posix::clear_socket_path(temp); !cleared) return std::unexpected(cleared.error());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(os_error(errno));
  // The folder is ours alone, so nobody reaches the socket before chmod.
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 || ::chmod(temp.c_str(), 0600) != 0 ||
      ::listen(fd.get(), 0) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(os_error(err));
  }
  return fd;
}

// A live socket or anything else at the path: the name is not ours now.
OsError taken_or_not(OsError e) {
  e.busy = e.code == EADDRINUSE || e.code == EEXIST;
  return e;
}

}  // namespace

OsResult<std::unique_ptr<NamedPipeInstance>> pipe_create_instance(std::string_view name,
                                                                  const NamedPipeParams& params) {
  std::string path = posix::pipe_socket_path(name);
  std::string dir = path.substr(0, path.rfind('/'));
  if (auto ok = posix::ensure_private_dir(dir); !ok) return std::unexpected(ok.error());
  if (!posix::socket_address(path)) return std::unexpected(os_error(ENAMETOOLONG));
  if (auto cleared = posix::clear_socket_path(path); !cleared) return std::unexpected(taken_or_not(cleared.error()));

  std::string temp = path + "." + std::to_string(::getpid()) + ".new";
  auto fd = listen_at(temp);
  if (!fd) return std::unexpected(fd.error());
  // link() never replaces: whatever appeared at the path meanwhile stays.
  int linked = ::link(temp.c_str(), path.c_str());
  int err = errno;
  ::unlink(temp.c_str());
  FileId id;
  if (linked != 0 || !posix::socket_id(path, id))
    return std::unexpected(taken_or_not(os_error(linked != 0 ? err : ENOENT)));
  return std::unique_ptr<NamedPipeInstance>(
      new SocketPipeInstance(std::move(*fd), path, id, params.client_deadline));
}

}  // namespace morvane::platform
