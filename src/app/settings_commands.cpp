#include "app/settings_commands.h"

#include "app/autostart.h"
#include "app/ui_state.h"
#include "scan/scan_hook.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "wbdb/wb_database.h"

namespace morvane {

namespace {

// Writes settings.json and makes the record Core's under the settings lock,
// so that it never interleaves with another writer of the file.
std::expected<void, std::string> write_settings_locked(Core& core, const Settings& s) {
  std::lock_guard lock(core.settings.mutex);
  if (auto r = save_settings_file(s); !r) return r;
  core.settings.value = clone_settings(s);
  return {};
}

// Autostart first (nothing is saved when it fails), then the file; a failed
// write puts the autostart entry back as it was.
std::expected<void, std::string> store_settings(Core& core, const Settings& old, const Settings& next) {
  if (old.autostart == next.autostart) return write_settings_locked(core, next);
  if (auto r = sync_autostart(next.autostart); !r) return r;
  auto written = write_settings_locked(core, next);
  if (!written) (void)sync_autostart(old.autostart);
  return written;
}

void apply_db_path_change(WbDatabase& wb, const Settings& old, const Settings& next) {
  if (old.db_path == next.db_path) return;
  const std::string_view trimmed = trim_white_space(next.db_path);
  set_wb_db_path(wb, trimmed.empty() ? locate_wb_db() : std::optional<std::string>(std::string(trimmed)));
}

}  // namespace

CommandAnswer get_state(Core& core) { return serialize_ui_state(build_ui_state(core)); }

CommandAnswer save_settings(const std::shared_ptr<Core>& core, Settings next) {
  if (auto problem = validate_settings(next)) return std::unexpected(*problem);
  const Settings old = core->settings_copy();
  if (auto r = store_settings(*core, old, next); !r) return std::unexpected(r.error());
  core->settings_problem.set("");
  if (core->wb) {
    set_wb_lookup_settings(*core->wb, next);
    apply_db_path_change(*core->wb, old, next);
    core->db_problem.set(probe_wb_db(*core->wb));
  }
  if (old.background != next.background) {
    if (next.background)
      start_scanner(core);
    else
      stop_scanner();
  }
  {
    std::lock_guard lock(core->status.mutex);
    clear_wb_status(core->status.value);
  }
  UiState state = build_ui_state(*core);
  core->emit("status", status_event_payload("wb", state.status.at("wb")));
  return serialize_ui_state(state);
}

CommandAnswer locate_db(Core& core) {
  std::optional<std::string> found = locate_wb_db();
  if (!found) found = search_wb_db();
  if (!found) return std::unexpected(kWbDbNotFound);
  if (core.wb) set_wb_db_path(*core.wb, found);
  {
    std::lock_guard lock(core.settings.mutex);
    core.settings.value.db_path = utf8_lossy(*found);
    (void)save_settings_file(core.settings.value);  // the path holds for this run either way
  }
  if (core.wb) core.db_problem.set(probe_wb_db(*core.wb));
  {
    std::lock_guard lock(core.status.mutex);
    clear_wb_status(core.status.value);
  }
  return answer_text(nlohmann::json(utf8_lossy(*found)));
}

}  // namespace morvane
