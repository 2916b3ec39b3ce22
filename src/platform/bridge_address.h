// Where the running program's loopback bridge listens, for local scripts and
// tests. The posix backend keeps it in bridge.json under the platform folder
// ({"url":...,"token":...}, readable by the owner only), written when the
// bridge listens and removed when the program ends.
#pragma once

#include <expected>
#include <string>

namespace morvane::platform {

struct BridgeAddress {
  std::string url;    // "http://127.0.0.1:PORT"
  std::string token;  // the per-launch secret
};

std::expected<void, std::string> publish_bridge(const BridgeAddress& address);
void withdraw_bridge();
// The published address of the running program.
std::expected<BridgeAddress, std::string> read_published_bridge();

}  // namespace morvane::platform
