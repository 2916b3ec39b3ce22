// keyboard.sock: a Unix socket listener that injects the key events clients
// write, and the client side used by the scanner simulator.
#include "platform/posix/sim/keyboard_feed.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/posix/sim/keyboard_sim.h"
#include "platform/posix/os_error.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/world.h"

namespace morvane::platform::posix {

namespace {

using Fd = UniqueFd;

std::optional<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Equal length is refused as well, because the copy below adds the closing NUL.
  if (path.size() >= sizeof(addr.sun_path)) return std::nullopt;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

OsResult<Fd> connect_to(const std::string& path) {
  auto addr = socket_address(path);
  if (!addr) return std::unexpected(os_error(ENAMETOOLONG));
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(last_os_error());
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof(*addr)) != 0)
    return std::unexpected(last_os_error());
  return fd;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = retry_on_eintr([&] { return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); });
    // The false result does not say how much went out: earlier parts may already have reached the
    // peer.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Collects bytes until the peer ends its sending side. A receive error ends the loop the same way,
// so the caller gets what had arrived and cannot tell the two apart.
std::string read_to_end(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = retry_on_eintr([&] { return ::recv(fd, buf, sizeof buf, 0); });
    if (n <= 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

struct FeedLine {
  KeyEvent event;
  double delay_ms = 0;
};

std::optional<std::uint32_t> parse_vk(std::string_view t) {
  int base = 10;
  if (t.starts_with("0x") || t.starts_with("0X")) {
    t.remove_prefix(2);
    base = 16;
  }
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
  // The whole text must be one number from 0 to 255: "0x1B" loses its prefix and gives 27, while
  // "0x", "12z" and "256" are refused.
  if (ec != std::errc() || end != t.data() + t.size() || t.empty() || v > 255) return std::nullopt;
  return v;
}

// "down VK [DELAY]" / "up VK [DELAY]"; none for an unreadable line.
std::optional<FeedLine> parse_line(const std::string& line) {
  std::istringstream in(line);
  std::string word, vk_text, delay_text, rest;
  in >> word >> vk_text >> delay_text >> rest;
  // A fourth word makes the line unreadable. "down 0x41 5" gives key 65, pressed, with a delay of
  // 5 ms.
  if ((word != "down" && word != "up") || !rest.empty()) return std::nullopt;
  auto vk = parse_vk(vk_text);
  if (!vk) return std::nullopt;
  FeedLine out;
  out.event.vk = *vk;
  out.event.down = word == "down";
  if (!delay_text.empty()) {
    double d = 0;
    auto [end, ec] = std::from_chars(delay_text.data(), delay_text.data() + delay_text.size(), d);
    // Written as !(d >= 0) so that NaN, which from_chars accepts, is refused along with negative
    // delays. The upper limit of one minute also keeps out infinity.
    if (ec != std::errc() || end != delay_text.data() + delay_text.size() || !(d >= 0) || d > 60000)
      return std::nullopt;
    out.delay_ms = d;
  }
  return out;
}

void serve_client(Fd client) {
  // The whole feed is read before the first key is injected, so the client must shut down its
  // sending side to get anything done.
  std::istringstream in(read_to_end(client.get()));
  std::string line;
  int taken = 0;
  int number = 0;
  std::string answer;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    auto parsed = parse_line(line);
    if (!parsed) {
      answer = "error " + std::to_string(number) + "\n";
      break;
    }
    // The delay comes before its own event, so it is the pause since the previous one.
    if (parsed->delay_ms > 0)
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(parsed->delay_ms));
    inject_key(parsed->event);
    ++taken;
  }
  // No answer yet means that no line failed; a feed without events gets "done 0".
  if (answer.empty()) answer = "done " + std::to_string(taken) + "\n";
  write_all(client.get(), answer);
}

void accept_loop(std::shared_ptr<Fd> listener, std::shared_ptr<std::atomic<bool>> stop) {
  while (!*stop) {
    pollfd p{listener->get(), POLLIN, 0};
    // The wait is cut to 200 ms so that a raised stop flag is noticed even when no client comes.
    int r = ::poll(&p, 1, 200);
    if (r <= 0) continue;
    int c = ::accept4(listener->get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    // Each client has its own thread, which owns the descriptor, so a feed with long delays does
    // not hold up the next accept.
    std::thread(serve_client, Fd(c)).detach();
  }
}

// A path we may bind: missing, or a socket nobody answers on.
OsResult<void> clear_stale_socket(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(last_os_error());
  }
  if (!S_ISSOCK(st.st_mode)) return std::unexpected(os_error(EEXIST));
  // A successful connect proves a live listener. The probe closes at once without sending, which
  // serve_client reads as an empty feed.
  if (connect_to(path)) return std::unexpected(os_error(EADDRINUSE));
  if (::unlink(path.c_str()) != 0) return std::unexpected(os_error(errno));
  return {};
}

OsResult<Fd> listen_at(const std::string& path) {
  auto addr = socket_address(path);
  if (!addr) return std::unexpected(os_error(ENAMETOOLONG));
  // bind() fails on a name that exists, even one left by a dead listener, so the leftover goes
  // first.
  if (auto r = clear_stale_socket(path); !r) return std::unexpected(r.error());
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(last_os_error());
  // Owner-only from the moment the name exists.
  mode_t old = ::umask(0077);
  int b = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof(*addr));
  // Kept at once, before the calls below can change errno.
  int bind_errno = errno;
  ::umask(old);
  if (b != 0) return std::unexpected(os_error(bind_errno));
  ::chmod(path.c_str(), 0600);
  if (::listen(fd.get(), 16) != 0) return std::unexpected(os_error(errno));
  return fd;
}

struct Feed {
  std::mutex mutex;
  std::string path;
  std::shared_ptr<std::atomic<bool>> stop;
};

Feed& feed() {
  // Never deleted, so the mutex stays usable while static objects are destroyed at exit.
  static Feed* f = new Feed;
  return *f;
}

}  // namespace

OsResult<void> ensure_keyboard_feed() {
  std::string path = world_path("keyboard.sock");
  Feed& f = feed();
  std::lock_guard lock(f.mutex);
  // The path is stored only after listening has succeeded, so a failed start is tried again on the
  // next call. A changed platform folder gives another path and a new listener.
  if (f.path == path) return {};
  auto fd = listen_at(path);
  if (!fd) return std::unexpected(fd.error());
  if (f.stop) *f.stop = true;  // the listener of an earlier platform folder
  f.path = path;
  // A fresh flag rather than a reset one: the earlier thread still holds its own, must see it stay
  // true, and closes its listener when it leaves the loop.
  f.stop = std::make_shared<std::atomic<bool>>(false);
  std::thread(accept_loop, std::make_shared<Fd>(std::move(*fd)), f.stop).detach();
  return {};
}

OsResult<std::string> send_keyboard_feed(std::string_view lines) {
  auto fd = connect_to(world_path("keyboard.sock"));
  if (!fd) return std::unexpected(fd.error());
  if (!write_all(fd->get(), lines)) return std::unexpected(os_error(errno ? errno : EPIPE));
  ::shutdown(fd->get(), SHUT_WR);
  // The server answers only after it has seen the end of our lines, so the shutdown above must
  // come before this read. The result is its "done N" or "error N" line, or empty if the
  // connection ended without one.
  return read_to_end(fd->get());
}

}  // namespace morvane::platform::posix
