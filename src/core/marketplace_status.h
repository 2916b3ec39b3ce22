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

// {"at","cell","detail","kind","title"}: compact, keys in byte order.
nlohmann::json status_to_json(const MarketplaceStatus& s);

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
