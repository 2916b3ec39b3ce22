/*
 * Turns an update record into JSON and tells, from the record shared in Core, whether a mandatory
 * update is known.
 */
#include "core/update_info.h"

#include "core/core.h"

namespace morvane {

nlohmann::ordered_json serialize_update_info(const UpdateInfo* info) {
  // No record gives JSON null, not an empty object.
  if (!info) return nullptr;
  nlohmann::ordered_json j;
  j["version"] = info->version;
  j["notes"] = info->notes;
  j["mandatory"] = info->mandatory;
  j["ready"] = info->ready;
  j["phase"] = info->phase;
  if (!info->error.empty()) j["error"] = info->error;
  return j;
}

bool update_required(Core& core) {
  return core.update.update([](const std::optional<UpdateInfo>& update) { return update && update->mandatory; });
}

}  // namespace morvane
