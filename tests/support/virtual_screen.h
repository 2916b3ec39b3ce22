// Xvfb on a free display number, for the tests of the real window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/harness.h"

namespace morvane::testing {

struct VirtualScreen {
  std::unique_ptr<platform::Process> server;  // stopped with the screen
  std::string display;                        // ":N"
};

// A running X server that answers xdpyinfo; none when it cannot start.
std::optional<VirtualScreen> start_virtual_screen();

}  // namespace morvane::testing
