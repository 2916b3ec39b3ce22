// posix backend of platform/single_instance.h: flock on instance.lock and a
// Unix domain socket instance.sock for the hand-over.
// The single-instance guard here: instance.lock (flock) decides who is the
// primary; the primary listens on instance.sock, where a later launch writes
// its arguments as one JSON line and waits for "ok".
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/instance_line.h"
#include "platform/posix/os_error.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/wait_ready.h"
#include "platform/world.h"

namespace morvane::platform {

namespace {

using posix::UniqueFd;
using Clock = std::chrono::steady_clock;

// How long the primary gives one later launch to send its line and take the
// answer: a silent or stopped client must not keep the guard thread.
constexpr auto kServeDeadline = std::chrono::seconds(2);
// How long a later launch tries to hand over (the primary may still be
// starting, its socket appears shortly after its lock) before it gives up.
constexpr auto kHandOverDeadline = std::chrono::seconds(5);

class PosixGuard final : public InstanceGuard {
 public:
  PosixGuard(UniqueFd lock_fd, UniqueFd listen_fd) : lock_fd_(std::move(lock_fd)), listen_fd_(std::move(listen_fd)) {}

 private:
  UniqueFd lock_fd_;
  UniqueFd listen_fd_;
};

std::string sys_text(const char* what) { return std::string(what) + ": " + posix::last_os_error().text(); }

bool fill_addr(sockaddr_un& addr, const std::string& path) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// One line without its line feed; none when the peer is not done by the
// deadline or the line grows past instance_line::kMaxLine.
std::optional<std::string> read_line(int fd, posix::SteadyTime deadline) {
  std::string line;
  char buf[4096];
  for (;;) {
    if (!posix::wait_ready(fd, POLLIN, deadline)) return std::nullopt;
    ssize_t n = posix::retry_on_eintr([&] { return ::recv(fd, buf, sizeof buf, MSG_DONTWAIT); });
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) return line;  // closed (or failed): what came so far
    line.append(buf, static_cast<std::size_t>(n));
    if (auto lf = line.find('\n'); lf != std::string::npos) return line.substr(0, lf);
    if (line.size() > instance_line::kMaxLine) return std::nullopt;
  }
}

bool send_all(int fd, std::string_view bytes, posix::SteadyTime deadline) {
  while (!bytes.empty()) {
    if (!posix::wait_ready(fd, POLLOUT, deadline)) return false;
    ssize_t n = posix::retry_on_eintr(
        [&] { return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT); });
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void serve(int listen_fd, std::function<void(SecondLaunch)> on_second) {
  for (;;) {
    UniqueFd client(posix::retry_on_eintr([&] { return ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC); }));
    if (!client) {
      if (errno == ECONNABORTED) continue;
      return;
    }
    const auto deadline = Clock::now() + kServeDeadline;
    auto line = read_line(client.get(), deadline);
    if (!line) continue;  // silent, stopped or flooding: dropped unanswered
    SecondLaunch launch = instance_line::read(*line);
    (void)send_all(client.get(), "ok\n", deadline);
    client.reset();
    on_second(std::move(launch));
  }
}

// One attempt: true when the primary answered "ok" by the deadline.
bool try_hand_over(const sockaddr_un& addr, const std::string& line, posix::SteadyTime deadline) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  if (posix::retry_on_eintr([&] {
        return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
      }) != 0)
    return false;
  if (!send_all(fd.get(), line, deadline)) return false;
  auto ack = read_line(fd.get(), deadline);
  return ack && *ack == "ok";
}

std::expected<InstanceResult, std::string> hand_over(const std::string& sock_path, const SecondLaunch& launch) {
  std::string line = instance_line::write(launch);
  sockaddr_un addr{};
  if (!fill_addr(addr, sock_path)) return std::unexpected("instance socket path too long");
  const auto deadline = Clock::now() + kHandOverDeadline;
  while (Clock::now() < deadline) {
    if (try_hand_over(addr, line, deadline)) return InstanceResult{InstanceRole::handed_over, nullptr};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::unexpected("the running instance did not answer within 5 s");
}

}  // namespace

std::expected<InstanceResult, std::string> acquire_single_instance(
    std::string_view identifier, const SecondLaunch& launch, std::function<void(SecondLaunch)> on_second) {
  (void)identifier;  // the platform folder belongs to this one application
  std::string lock_path = world_path("instance.lock");
  std::string sock_path = world_path("instance.sock");
  UniqueFd lock_fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock_fd) return std::unexpected(sys_text("instance.lock"));
  if (::flock(lock_fd.get(), LOCK_EX | LOCK_NB) != 0) return hand_over(sock_path, launch);
  sockaddr_un addr{};
  if (!fill_addr(addr, sock_path)) return std::unexpected("instance socket path too long");
  ::unlink(sock_path.c_str());  // we hold the lock: any socket there is stale
  UniqueFd listen_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listen_fd || ::bind(listen_fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd.get(), 8) != 0)
    return std::unexpected(sys_text("instance.sock"));
  ::chmod(sock_path.c_str(), 0600);
  std::thread(serve, listen_fd.get(), std::move(on_second)).detach();
  return InstanceResult{InstanceRole::primary, std::make_unique<PosixGuard>(std::move(lock_fd), std::move(listen_fd))};
}

}  // namespace morvane::platform
