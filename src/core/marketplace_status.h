// The status line of one marketplace page ("wb", "ozon"): what the program is
// doing or has just done. Stored in Core.status and sent with the event "status".
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morvane {

struct Core;

struct MarketplaceStatus {
  std::string kind;  // "printed", "ready", "searching", "queued", "skipped", "notfound",
                     // "repeat", "paused", "error", "denied", "test"
  std::string cell;
  std::string title;
  std::string detail;
  std::string at;  // local "%H:%M:%S"

  bool operator==(const MarketplaceStatus&) const = default;
};

// The five members as a JSON object of the caller's type, which fixes their
// order: nlohmann::json (the default, for the "status" event) writes the keys
// in byte order, "at", "cell", "detail", "kind", "title"; nlohmann::ordered_json
// (the state snapshot) keeps them in the order set here.
template <class Json = nlohmann::json>
Json status_to_json(const MarketplaceStatus& s) {
  Json j = Json::object();
  j["kind"] = s.kind;
  j["cell"] = s.cell;
  j["title"] = s.title;
  j["detail"] = s.detail;
  j["at"] = s.at;
  return j;
}

// The payload of the event "status": {"marketplace", "status"}, keys in byte order.
nlohmann::json status_event_payload(std::string_view marketplace, const MarketplaceStatus& s);

// The local time now as "%H:%M:%S".
std::string local_time_hms();

// A status with `at` = local_time_hms() and no cell.
MarketplaceStatus make_status(std::string_view kind, std::string_view title, std::string_view detail);
// A status with `at` = local_time_hms().
MarketplaceStatus make_cell_status(std::string_view kind, std::string_view cell,
                                   std::string_view title, std::string_view detail);

// Stores the status under its lock, releases it, then emits "status"
// {"marketplace", "status"} when Core.app is set.
void set_status(Core& core, std::string_view marketplace, MarketplaceStatus status);

}  // namespace morvane
