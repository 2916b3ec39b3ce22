#include "app/settings_commands.h"

#include "app/autostart.h"
#include "app/startup.h"
#include "app/ui_state.h"
#include "core/data_dir.h"
#include "scan/scan_hook.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "wbdb/wb_database.h"

namespace morvane {

namespace {

// The record that a save of `next`, made on `before`, writes: `next` itself,
// unless the start could not read settings.json. Then the file is read now:
// its own settings with the change laid onto them; `next` when it has gone,
// or when it is damaged and its copy has been made; no record while another
// program still holds it, or when a damaged file cannot be copied aside.
std::expected<Settings, std::string> record_to_save(const Core& core, const Settings& before, const Settings& next) {
  if (!core.settings_file_unread) return next;
  const std::string path = platform::path_join(app_data_dir(), "settings.json");
  SettingsFileRead read = read_settings_file(path);
  switch (read.kind) {
    case SettingsFileRead::Kind::read: return settings_with_change(read.settings, before, next);
    case SettingsFileRead::Kind::missing: return next;
    case SettingsFileRead::Kind::busy:
      return std::unexpected(std::string(kSettingsSaveFailed) + "файл " + path +
                             " занят другой программой, а прежние настройки из него ещё не прочитаны (" +
                             read.reason + ")");
    case SettingsFileRead::Kind::damaged: break;
  }
  if (auto copy = copy_damaged_settings(path); !copy)
    return std::unexpected(std::string(kSettingsSaveFailed) + "файл " + path +
                           " повреждён, а его копию сохранить не удалось (" + copy.error().text() + ")");
  return next;
}

// Under the settings lock, so that it never interleaves with another writer
// of the file: the record to write, autostart first (nothing is saved when it
// fails), then the file, a failed write putting the autostart entry back as
// it was; the record becomes Core's. Answers the record stored.
std::expected<Settings, std::string> store_settings(Core& core, const Settings& old, const Settings& next) {
  return core.settings.update([&](Settings& held) -> std::expected<Settings, std::string> {
    auto target = record_to_save(core, old, next);
    if (!target) return target;
    const bool autostart_changes = old.autostart != target->autostart;
    if (autostart_changes)
      if (auto r = sync_autostart(target->autostart); !r) return std::unexpected(r.error());
    if (auto r = save_settings_file(*target); !r) {
      if (autostart_changes) (void)sync_autostart(old.autostart);
      return std::unexpected(r.error());
    }
    held = clone_settings(*target);
    core.settings_file_unread = false;
    return target;
  });
}

void apply_db_path_change(WbDatabase& wb, const Settings& old, const Settings& next) {
  if (old.db_path == next.db_path) return;
  const std::string_view trimmed = trim_white_space(next.db_path);
  set_wb_db_path(wb, trimmed.empty() ? locate_wb_db() : std::optional<std::string>(std::string(trimmed)));
}

}  // namespace

CommandAnswer get_state(Core& core) { return serialize_ui_state(build_ui_state(core)); }

CommandAnswer save_settings(const std::shared_ptr<Core>& core, Settings sent) {
  if (auto problem = validate_settings(sent)) return std::unexpected(*problem);
  const Settings old = core->settings_copy();
  auto stored = store_settings(*core, old, sent);
  if (!stored) return std::unexpected(stored.error());
  core->settings_problem.set("");
  return serialize_ui_state(put_settings_in_force(core, old, *stored));
}

UiState put_settings_in_force(const std::shared_ptr<Core>& core, const Settings& old, const Settings& next) {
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
  core->status.update(clear_wb_status);
  UiState state = build_ui_state(*core);
  core->emit("status", status_event_payload("wb", state.status.at("wb")));
  return state;
}

CommandAnswer locate_db(Core& core) {
  std::optional<std::string> found = locate_wb_db();
  if (!found) found = search_wb_db();
  if (!found) return std::unexpected(kWbDbNotFound);
  if (core.wb) set_wb_db_path(*core.wb, found);
  core.settings.update([&](Settings& held) {
    held.db_path = utf8_lossy(*found);
    // The path holds for this run either way; a file the start could not
    // read is left to the next save_settings, which reads it first.
    save_settings_if_read(core, held);
  });
  if (core.wb) core.db_problem.set(probe_wb_db(*core.wb));
  core.status.update(clear_wb_status);
  return answer_text(nlohmann::json(utf8_lossy(*found)));
}

}  // namespace morvane
