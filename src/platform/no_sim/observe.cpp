// platform/observe.h when the simulation is not built in: a real backend
// records nothing and publishes no bridge address.
#include "platform/observe.h"

namespace morvane::platform {

void observe(std::string_view, std::initializer_list<ObservedField>) {}
void observe_window(std::string_view, std::string_view) {}
void observe_tray(std::string_view) {}
std::expected<void, std::string> publish_bridge(const BridgeAddress&) { return {}; }
void withdraw_bridge() {}

}  // namespace morvane::platform
