// The single-instance guard here: instance.lock (flock) decides who is the
// primary; the primary listens on instance.sock, where a later launch writes
// its arguments as one JSON line and waits for "ok".
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/posix/world.h"

namespace morvane::platform {

namespace {

class PosixGuard final : public InstanceGuard {
 public:
  PosixGuard(int lock_fd, int listen_fd) : lock_fd_(lock_fd), listen_fd_(listen_fd) {}
  ~PosixGuard() override {
    ::close(listen_fd_);
    ::close(lock_fd_);
  }
  PosixGuard(const PosixGuard&) = delete;
  PosixGuard& operator=(const PosixGuard&) = delete;

 private:
  int lock_fd_;
  int listen_fd_;
};

std::string sys_text(const char* what) {
  int e = errno;
  return std::string(what) + ": " + std::strerror(e) + " (os error " + std::to_string(e) + ")";
}

bool fill_addr(sockaddr_un& addr, const std::string& path) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

std::string read_line(int fd) {
  std::string line;
  char c = 0;
  while (line.size() < (1u << 20) && ::recv(fd, &c, 1, 0) == 1 && c != '\n') line += c;
  return line;
}

void serve(int listen_fd, std::function<void(SecondLaunch)> on_second) {
  for (;;) {
    int client = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    std::string line = read_line(client);
    SecondLaunch launch;
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object()) {
      if (j["args"].is_array())
        for (auto& a : j["args"])
          if (a.is_string()) launch.args.push_back(a.get<std::string>());
      if (j["cwd"].is_string()) launch.cwd = j["cwd"].get<std::string>();
    }
    ::send(client, "ok\n", 3, MSG_NOSIGNAL);
    ::close(client);
    on_second(std::move(launch));
  }
}

std::expected<InstanceResult, std::string> hand_over(const std::string& sock_path, const SecondLaunch& launch) {
  nlohmann::json msg = {{"args", launch.args}, {"cwd", launch.cwd}};
  std::string line = msg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  sockaddr_un addr{};
  if (!fill_addr(addr, sock_path)) return std::unexpected("instance socket path too long");
  // The primary may still be starting: its socket appears shortly after its lock.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(sys_text("socket"));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
      std::string ack = read_line(fd);
      ::close(fd);
      if (ack == "ok") return InstanceResult{InstanceRole::handed_over, nullptr};
    } else {
      ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::unexpected("the running instance did not answer");
}

}  // namespace

std::expected<InstanceResult, std::string> acquire_single_instance(
    std::string_view identifier, const SecondLaunch& launch, std::function<void(SecondLaunch)> on_second) {
  (void)identifier;  // the platform folder belongs to this one application
  std::string lock_path = posix::world_path("instance.lock");
  std::string sock_path = posix::world_path("instance.sock");
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd < 0) return std::unexpected(sys_text("instance.lock"));
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_fd);
    return hand_over(sock_path, launch);
  }
  sockaddr_un addr{};
  if (!fill_addr(addr, sock_path)) return std::unexpected("instance socket path too long");
  ::unlink(sock_path.c_str());  // we hold the lock: any socket there is stale
  int listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd < 0 || ::bind(listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd, 8) != 0) {
    std::string err = sys_text("instance.sock");
    if (listen_fd >= 0) ::close(listen_fd);
    ::close(lock_fd);
    return std::unexpected(err);
  }
  ::chmod(sock_path.c_str(), 0600);
  std::thread(serve, listen_fd, std::move(on_second)).detach();
  return InstanceResult{InstanceRole::primary, std::make_unique<PosixGuard>(lock_fd, listen_fd)};
}

}  // namespace morvane::platform
