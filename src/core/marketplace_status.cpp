/*
 * Builds status records stamped with the local time and publishes them: set_status stores one in
 * Core, then sends it as an event.
 */
#include "core/marketplace_status.h"

#include "core/core.h"
#include "platform/clock.h"

namespace morvane {

nlohmann::json status_event_payload(std::string_view marketplace, const MarketplaceStatus& s) {
  return {{"marketplace", std::string(marketplace)}, {"status", status_to_json(s)}};
}

std::string local_time_hms() { return platform::local_time_text("%H:%M:%S"); }

MarketplaceStatus make_cell_status(std::string_view kind, std::string_view cell, std::string_view title,
                                   std::string_view detail) {
  // The values follow the struct's field order; all are strings, so two swapped ones would still
  // compile.
  return {std::string(kind), std::string(cell), std::string(title), std::string(detail), local_time_hms()};
}

MarketplaceStatus make_status(std::string_view kind, std::string_view title, std::string_view detail) {
  return make_cell_status(kind, "", title, detail);
}

void set_status(Core& core, std::string_view marketplace, MarketplaceStatus status) {
  // The payload is built first because the next step moves the status into the map.
  nlohmann::json payload = status_event_payload(marketplace, status);
  core.status.update([&](auto& statuses) { statuses[std::string(marketplace)] = std::move(status); });
  core.emit("status", payload);
}

}  // namespace morvane
