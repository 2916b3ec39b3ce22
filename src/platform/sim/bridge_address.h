// The running program's bridge address as the simulation publishes it
// (platform/observe.h): bridge.json under the platform folder,
// {"url":...,"token":...}, readable by the owner only, written when the bridge
// listens and removed when the program ends. Local scripts, tools/bridge and
// the tests read it here.
#pragma once

#include <expected>
#include <string>

#include "platform/observe.h"

namespace morvane::platform::sim {

// The published address of the running program.
std::expected<BridgeAddress, std::string> read_published_bridge();

}  // namespace morvane::platform::sim
