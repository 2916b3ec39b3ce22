// Simulation (platform/sim) of the bridge address of platform/observe.h:
// bridge.json under the platform folder, on the file contract.
#include "platform/sim/bridge_address.h"

#include <nlohmann/json.hpp>

#include "platform/fs.h"
#include "platform/world.h"

namespace morvane::platform {

namespace {

std::string bridge_file() { return world_path("bridge.json"); }

}  // namespace

std::expected<void, std::string> publish_bridge(const BridgeAddress& address) {
  std::string path = bridge_file();
  auto text = nlohmann::json{{"url", address.url}, {"token", address.token}}.dump() + "\n";
  // Created owner-only from the start: the token must never be readable by
  // another user, not even for a moment.
  if (auto r = world_write_atomic(path, text, {.private_file = true, .durable = true}); !r)
    return std::unexpected(path + ": " + r.error());
  return {};
}

void withdraw_bridge() { (void)remove_file(bridge_file()); }

namespace sim {

std::expected<BridgeAddress, std::string> read_published_bridge() {
  std::string path = bridge_file();
  auto text = read_file(path);
  if (!text) return std::unexpected(path + ": " + text.error().text());
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object() || !j.contains("url") || !j["url"].is_string() || !j.contains("token") ||
      !j["token"].is_string())
    return std::unexpected(path + ": not a bridge address");
  return BridgeAddress{j["url"].get<std::string>(), j["token"].get<std::string>()};
}

}  // namespace sim

}  // namespace morvane::platform
