// The update information kept in Core.update and the mandatory-update test.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace morvane {

struct Core;

struct UpdateInfo {
  std::string version;
  std::string notes;
  bool mandatory = false;
  bool ready = false;
  std::string phase;  // "downloading", "ready" or "error"
  std::string error;  // empty for none
};

// {"version","notes","mandatory","ready","phase"[,"error"]} in this order.
nlohmann::ordered_json serialize_update_info(const UpdateInfo* info);

// True while an update marked mandatory is known (takes Core.update briefly).
bool update_required(Core& core);

}  // namespace morvane
