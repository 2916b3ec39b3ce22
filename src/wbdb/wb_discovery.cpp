#include "wbdb/wb_discovery.h"

#include "core/core.h"
#include "core/settings.h"
#include "wbdb/wb_database.h"

namespace morvane {

namespace {

// A configured file that exists stays; otherwise the search may find one,
// which is then also stored in the settings file.
void choose_path(Core& core) {
  WbDatabase& wb = *core.wb;
  if (auto path = wb_db_path(wb); path && is_wb_db_file(*path)) return;
  auto found = search_wb_db();
  if (!found) return;
  set_wb_db_path(wb, *found);
  core.settings.update([&](Settings& held) {
    held.db_path = *found;
    // The path is still used for this run when the file cannot be written, or
    // must not be: one that the start could not read stays as it is.
    save_settings_if_read(core, held);
  });
}

// Only an idle or error status is replaced: a scan in progress or a shown
// result stays.
bool wb_status_is_idle(Core& core) {
  return core.status.update([](const auto& statuses) {
    auto it = statuses.find("wb");
    return it == statuses.end() || it->second.kind == "ready" || it->second.kind == "error";
  });
}

}  // namespace

void wb_db_discovery(std::shared_ptr<Core> core, const WbIdleStatusFn& idle_status) {
  choose_path(*core);
  core->db_problem.set(probe_wb_db(*core->wb));
  if (wb_status_is_idle(*core)) set_status(*core, "wb", idle_status(*core));
}

}  // namespace morvane
