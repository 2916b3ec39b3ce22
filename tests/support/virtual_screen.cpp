/*
 * Starts Xvfb on a random display number from 200 to 899 and hands it out once xdpyinfo can
 * connect, trying up to eight numbers.
 */
#include "platform/harness.h"
#include "support/virtual_screen.h"

#include <chrono>
#include <random>
#include <thread>

namespace morvane::testing {

std::optional<VirtualScreen> start_virtual_screen() {
  using namespace std::chrono_literals;
  std::mt19937 pick(std::random_device{}());
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string display = ":" + std::to_string(200 + pick() % 700);
    auto p = platform::start_process("/usr/bin/Xvfb", {display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    // A program that cannot be started would fail on another number too.
    if (!p) return std::nullopt;
    // About five seconds plus the probes' own time.
    for (int k = 0; k < 100; ++k) {
      if ((*p)->wait_for(0ms)) break;  // the number was taken
      auto probe = platform::run_process("/usr/bin/xdpyinfo", {"-display", display}, "");
      if (probe && probe->exit_code == 0) return VirtualScreen{std::move(*p), display};
      std::this_thread::sleep_for(50ms);
    }
  }
  return std::nullopt;
}

}  // namespace morvane::testing
