// posix backend of platform/instance_seat.h: flock(2) on instance.lock under
// the platform folder decides who is the primary; the primary listens on the
// Unix socket instance.sock beside it (0600, in a folder only the user
// enters), and an eventfd stops its waits.
#include "platform/instance_seat.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/os_error.h"
#include "platform/posix/pipe_io.h"
#include "platform/posix/unique_fd.h"
#include "platform/world.h"

namespace morvane::platform::instance_seat {

namespace {

using posix::UniqueFd;

std::string sys_text(const char* what) { return std::string(what) + ": " + posix::last_os_error().text(); }

// One connected socket; `stop` (-1: none) is the primary's stop descriptor.
class SocketHandOver final : public HandOver {
 public:
  SocketHandOver(UniqueFd fd, SteadyTime deadline, int stop) : fd_(std::move(fd)), deadline_(deadline), stop_(stop) {}

  OsResult<std::string> read_some(std::size_t max) override {
    return posix::recv_some(fd_.get(), max, deadline_, stop_);
  }
  OsResult<void> write_all(std::string_view bytes) override {
    return posix::send_all(fd_.get(), bytes, deadline_, stop_);
  }

 private:
  UniqueFd fd_;
  SteadyTime deadline_;
  int stop_;
};

class SocketSeat final : public Seat {
 public:
  SocketSeat(UniqueFd lock, UniqueFd listener, UniqueFd stop)
      : lock_(std::move(lock)), listener_(std::move(listener)), stop_(std::move(stop)) {}

  std::unique_ptr<HandOver> next_launch(std::chrono::milliseconds serve) override {
    for (;;) {
      if (!posix::wait_ready(listener_.get(), POLLIN, std::nullopt, stop_.get())) return nullptr;
      UniqueFd client(posix::retry_on_eintr(
          [&] { return ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK); }));
      if (client) return std::make_unique<SocketHandOver>(std::move(client), Clock::now() + serve, stop_.get());
      // A client that left before it was taken is no client.
      if (errno != ECONNABORTED && errno != EAGAIN) return nullptr;
    }
  }

  void stop() override {
    const std::uint64_t one = 1;
    (void)!::write(stop_.get(), &one, sizeof one);  // the counter stays readable: every later wait ends too
  }

 private:
  using Clock = std::chrono::steady_clock;
  UniqueFd lock_;
  UniqueFd listener_;
  UniqueFd stop_;  // eventfd, never read
};

std::string lock_path() { return world_path("instance.lock"); }
std::string socket_path() { return world_path("instance.sock"); }

}  // namespace

std::expected<std::unique_ptr<Seat>, std::string> take_seat(std::string_view identifier) {
  (void)identifier;  // the platform folder belongs to this one application
  const std::string lock_file = lock_path();
  UniqueFd lock(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock) return std::unexpected(sys_text("instance.lock"));
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return std::unique_ptr<Seat>();
  UniqueFd stop(::eventfd(0, EFD_CLOEXEC));
  if (!stop) return std::unexpected(sys_text("eventfd"));
  const std::string sock = socket_path();
  auto addr = posix::socket_address(sock);
  if (!addr) return std::unexpected("instance socket path too long");
  ::unlink(sock.c_str());  // we hold the lock: any socket there is stale
  // Non-blocking, so that a client gone between poll and accept4 leaves
  // no accept4 waiting.
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener || ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 ||
      ::listen(listener.get(), 8) != 0)
    return std::unexpected(sys_text("instance.sock"));
  ::chmod(sock.c_str(), 0600);
  return std::unique_ptr<Seat>(new SocketSeat(std::move(lock), std::move(listener), std::move(stop)));
}

std::unique_ptr<HandOver> reach_primary(std::string_view identifier, SteadyTime deadline) {
  (void)identifier;
  auto addr = posix::socket_address(socket_path());
  if (!addr) return nullptr;
  // Non-blocking: a primary whose backlog is full (hung, or flooded) is not
  // reached this time, rather than waited for past the deadline.
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return nullptr;
  if (posix::retry_on_eintr([&] {
        return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr);
      }) != 0)
    return nullptr;
  return std::make_unique<SocketHandOver>(std::move(fd), deadline, -1);
}

}  // namespace morvane::platform::instance_seat
