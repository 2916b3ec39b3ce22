// The scanner simulator: types a code and Enter into the simulated system
// keyboard (keyboard.sock under the platform folder) at scanner speed, with
// Shift before capitals and shifted symbols as a real scanner sends them.
//
//   scanner CODE [--delay-ms N] [--no-enter]
//
// N (default 10) is waited before every key-down. The running program must
// have its keyboard hook installed (background scanning on).
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "guarded_main.h"
#include "platform/keyboard.h"
#include "platform/sim/keyboard_feed.h"
#include "platform/sim/keyboard_sim.h"
#include "scan/key_table.h"

namespace {

struct Key {
  std::uint32_t vk = 0;
  bool shift = false;
};

// The key that types `c` (top-row digits before keypad ones).
std::optional<Key> key_for(char c) {
  for (bool shift : {false, true})
    for (std::uint32_t vk = 1; vk < 256; ++vk)
      if (morvane::key_character(vk, shift, false) == c) return Key{vk, shift};
  return std::nullopt;
}

std::string feed_lines(std::string_view code, double delay_ms, bool enter) {
  std::string out;
  auto down = [&](std::uint32_t vk) { out += morvane::platform::sim::keyboard_feed_line(true, vk, delay_ms); };
  auto up = [&](std::uint32_t vk) { out += morvane::platform::sim::keyboard_feed_line(false, vk); };
  for (char c : code) {
    auto key = key_for(c);
    if (!key) continue;  // checked before
    if (key->shift) down(morvane::platform::kVkLShift);
    down(key->vk);
    up(key->vk);
    if (key->shift) up(morvane::platform::kVkLShift);
  }
  if (enter) {
    down(morvane::platform::kVkReturn);
    up(morvane::platform::kVkReturn);
  }
  return out;
}

int usage() {
  std::fprintf(stderr, "usage: scanner CODE [--delay-ms N] [--no-enter]\n");
  return 2;
}

int run(int argc, char** argv) {
  std::optional<std::string> code;
  double delay_ms = 10;
  bool enter = true;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--delay-ms" && i + 1 < argc) {
      char* end = nullptr;
      delay_ms = std::strtod(argv[++i], &end);
      if (!end || *end || !(delay_ms >= 0) || delay_ms > 60000) return usage();
    } else if (a == "--no-enter") {
      enter = false;
    } else if (!code && !a.starts_with("--")) {
      code = std::string(a);
    } else {
      return usage();
    }
  }
  if (!code) return usage();
  for (char c : *code)
    if (!key_for(c)) {
      std::fprintf(stderr, "scanner: a scanner cannot type '%c'\n", c);
      return 2;
    }
  auto answer = morvane::platform::sim::send_keyboard_feed(feed_lines(*code, delay_ms, enter));
  if (!answer) {
    std::fprintf(stderr, "scanner: keyboard.sock: %s\n", answer.error().text().c_str());
    return 1;
  }
  std::fputs(answer->c_str(), stdout);
  return answer->starts_with("done ") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return morvane::tools::guarded_main("scanner", [&] { return run(argc, argv); });
}
