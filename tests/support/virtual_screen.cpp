#include "platform/harness.h"
#include "support/virtual_screen.h"

#include <chrono>
#include <filesystem>
#include <random>

#include "support/eventually.h"
#include "support/test_world.h"
#include "support/wait_limits.h"

namespace morvane::testing {

namespace fs = std::filesystem;

// Xvfb chooses a free display itself (-displayfd) and writes its number once
// it accepts clients, so parallel tests never share a display and none takes
// another's server for its own (a display number picked at random could be
// answered by a server that then went away with its test).
std::optional<VirtualScreen> start_virtual_screen() {
  using namespace std::chrono_literals;
  const fs::path number_file =
      fs::temp_directory_path() / ("morvane-xvfb-" + std::to_string(std::random_device{}()) + ".display");
  auto p = platform::start_process(
      "/bin/sh", {"-c", "exec /usr/bin/Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>\"$1\"", "sh",
                  number_file.string()});
  if (!p) return std::nullopt;
  std::string number;
  bool exited = false;
  const bool written = eventually([&] {
    number = slurp(number_file.string());
    exited = (*p)->wait_for(0ms).has_value();
    return exited || number.ends_with('\n');
  }, wait_limit(20s), 20ms);
  std::error_code ignored;
  fs::remove(number_file, ignored);
  if (!written || exited) return std::nullopt;
  number.pop_back();
  if (number.empty()) return std::nullopt;
  return VirtualScreen{std::move(*p), ":" + number};
}

}  // namespace morvane::testing
