// Simulation of the system keyboard's outside door (platform/sim/keyboard_feed.h):
// a listener on the local socket keyboard.sock (platform/local_socket.h) that
// injects the key events clients write, and the client side the scanner
// simulator uses.
#include "platform/sim/keyboard_feed.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/local_socket.h"
#include "platform/sim/keyboard_sim.h"
#include "platform/world.h"

namespace morvane::platform::sim {

namespace {

// A read error ends the text just as the end of the stream does; the caller gets what arrived
// until then.
std::string read_to_end(LocalStream& stream) {
  std::string out;
  for (;;) {
    auto piece = stream.read_some(4096);
    if (!piece || piece->empty()) return out;
    out += *piece;
  }
}

struct FeedLine {
  KeyEvent event;
  double delay_ms = 0;
};

// The prefix is cut off because from_chars does not accept 0x: "0x1B" gives 27. Requiring the
// parse to end at the last character refuses "12x", and the empty check refuses a bare "0x".
std::optional<std::uint32_t> parse_vk(std::string_view t) {
  int base = 10;
  if (t.starts_with("0x") || t.starts_with("0X")) {
    t.remove_prefix(2);
    base = 16;
  }
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
  if (ec != std::errc() || end != t.data() + t.size() || t.empty() || v > 255) return std::nullopt;
  return v;
}

// "down VK [DELAY]" / "up VK [DELAY]"; none for an unreadable line.
std::optional<FeedLine> parse_line(const std::string& line) {
  std::istringstream in(line);
  // Missing words stay empty, so "down" alone fails in parse_vk; a fourth word lands in rest and
  // makes the line unreadable.
  std::string word, vk_text, delay_text, rest;
  in >> word >> vk_text >> delay_text >> rest;
  if ((word != "down" && word != "up") || !rest.empty()) return std::nullopt;
  auto vk = parse_vk(vk_text);
  if (!vk) return std::nullopt;
  FeedLine out;
  out.event.vk = *vk;
  out.event.down = word == "down";
  if (!delay_text.empty()) {
    double d = 0;
    auto [end, ec] = std::from_chars(delay_text.data(), delay_text.data() + delay_text.size(), d);
    // Written as !(d >= 0) so that NaN is refused along with negative numbers. The longest delay
    // is one minute.
    if (ec != std::errc() || end != delay_text.data() + delay_text.size() || !(d >= 0) || d > 60000)
      return std::nullopt;
    out.delay_ms = d;
  }
  return out;
}

// Milliseconds with three decimals.
std::string gap_text(MonoTime::duration gap) {
  // The remainder is padded to three digits, so 12005 microseconds become "12.005".
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(gap).count();
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(us / 1000), static_cast<long long>(us % 1000));
  return text;
}

// Reads everything before injecting anything, so nothing happens until the client closes its
// writing side. Events ahead of an unreadable line have already been injected when the error is
// answered.
void serve_client(std::unique_ptr<LocalStream> client) {
  std::istringstream in(read_to_end(*client));
  std::string line;
  int taken = 0;
  int number = 0;
  std::string answer;
  std::optional<MonoTime> last_down;
  MonoTime::duration longest{};
  while (std::getline(in, line)) {
    // Counts skipped lines as well, so an error names the line as the client numbered it.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    auto parsed = parse_line(line);
    if (!parsed) {
      answer = "error " + std::to_string(number) + "\n";
      break;
    }
    if (parsed->delay_ms > 0)
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(parsed->delay_ms));
    InjectResult injected = inject_key(parsed->event);
    ++taken;
    // A key-down that no hook answered has no hooked_at and is passed over; the next gap then runs
    // from the last one that was answered.
    if (parsed->event.down && injected.hooked_at) {
      if (last_down) longest = std::max(longest, *injected.hooked_at - *last_down);
      last_down = injected.hooked_at;
    }
  }
  if (answer.empty()) answer = "done " + std::to_string(taken) + " " + gap_text(longest) + "\n";
  (void)client->write_all(answer);
}

// The stop flag is looked at between accepts, hence the short wait. Each client gets its own
// thread, so a slow one does not hold up the next; inject_key lets one event through at a time.
void accept_loop(std::shared_ptr<LocalListener> listener, std::shared_ptr<std::atomic<bool>> stop) {
  while (!*stop) {
    auto client = listener->accept(std::chrono::milliseconds(200));
    if (client && *client) std::thread(serve_client, std::move(*client)).detach();
  }
}

struct Feed {
  std::mutex mutex;
  std::string path;
  std::shared_ptr<std::atomic<bool>> stop;
};

Feed& feed() {
  static Feed* f = new Feed;
  return *f;
}

}  // namespace

OsResult<void> ensure_keyboard_feed() {
  std::string path = world_path("keyboard.sock");
  Feed& f = feed();
  std::lock_guard lock(f.mutex);
  // Comparing paths instead of keeping a flag makes a changed platform folder open a new listener.
  if (f.path == path) return {};
  // Listening comes before any change to the feed: on failure the earlier listener keeps running
  // and a later call tries again.
  auto listener = local_listen(path);
  if (!listener) return std::unexpected(listener.error());
  if (f.stop) *f.stop = true;  // the listener of an earlier platform folder
  f.path = path;
  // A fresh flag for each listener, shared with its thread, so stopping the old loop cannot stop
  // the new one.
  f.stop = std::make_shared<std::atomic<bool>>(false);
  std::thread(accept_loop, std::shared_ptr<LocalListener>(std::move(*listener)), f.stop).detach();
  return {};
}

// to_chars writes the shortest text that reads back as the same number: a key-down of 65 after
// 12.5 ms gives "down 65 12.5".
std::string keyboard_feed_line(bool down, std::uint32_t vk, double delay_ms) {
  std::string line = (down ? "down " : "up ") + std::to_string(vk);
  if (delay_ms > 0) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, delay_ms);
    if (ec == std::errc()) line += " " + std::string(text, end);
  }
  return line + "\n";
}

// The writing side must be closed before reading, since serve_client answers only after it has
// read to the end; otherwise both sides would wait for each other.
OsResult<std::string> send_keyboard_feed(std::string_view lines) {
  auto stream = local_connect(world_path("keyboard.sock"));
  if (!stream) return std::unexpected(stream.error());
  if (auto sent = (*stream)->write_all(lines); !sent) return std::unexpected(sent.error());
  (*stream)->end_writing();
  return read_to_end(**stream);
}

}  // namespace morvane::platform::sim
