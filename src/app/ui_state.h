// The snapshot of the whole back-end state that get_state and save_settings
// answer, and its exact JSON form (members in a fixed order, compact).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/core.h"

namespace morvane {

struct UiState {
  std::string version;
  Settings settings;
  std::map<std::string, MarketplaceStatus> status;  // always holds "wb" and "ozon"
  std::uint64_t queue = 0;
  std::string db_path;
  std::string db_problem;
  std::string settings_problem;
  std::string update_problem;  // a quiet update that was not installed
  bool scanning = false;
  std::map<std::string, std::string> last;  // marketplace -> cell
  std::string skipped_cell;
  std::optional<UpdateInfo> update;
  std::optional<std::uint64_t> ozon_seen;  // whole seconds since the last contact
  std::string ozon_extension_version;
  std::string bundled_extension_version;
};

// Takes the statuses first (alone), computes the missing defaults with no
// lock held, then holds settings .. extension version together in Core's
// documented order.
UiState build_ui_state(Core& core);

// Whole seconds from a stored FILETIME to `now`; none when the clock went back.
std::optional<std::uint64_t> seconds_since(std::uint64_t stored, std::uint64_t now);

// The compact JSON text of the snapshot.
std::string serialize_ui_state(const UiState& state);
// The snapshot's member "update": the update information, null when none.
void serialize_update_field(nlohmann::ordered_json& out, const std::optional<UpdateInfo>& update);

// Removes the "wb" entry; the caller holds Core.status's lock.
void clear_wb_status(std::map<std::string, MarketplaceStatus>& statuses);

// JSON as the commands answer it: compact, a byte that is not UTF-8 becomes
// U+FFFD instead of failing the answer.
std::string answer_text(const nlohmann::ordered_json& value);
std::string answer_text(const nlohmann::json& value);

}  // namespace morvane
