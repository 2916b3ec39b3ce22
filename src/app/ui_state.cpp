#include "app/ui_state.h"

#include "app/idle_status.h"
#include "core/product.h"
#include "ozon/extension_package.h"
#include "platform/clock.h"
#include "scan/scan_hook.h"
#include "wbdb/wb_database.h"

namespace morvane {

namespace {

using OJson = nlohmann::ordered_json;

constexpr std::uint64_t kFiletimeTicksPerSecond = 10'000'000;

OJson status_member(const MarketplaceStatus& s) {
  OJson j = OJson::object();
  j["kind"] = s.kind;
  j["cell"] = s.cell;
  j["title"] = s.title;
  j["detail"] = s.detail;
  j["at"] = s.at;
  return j;
}

// Steps 4 to 13 of the snapshot: the locks of settings .. extension version
// held together, nested in Core's order.
void copy_locked_parts(Core& core, UiState& s) {
  std::lock_guard settings_lock(core.settings.mutex);
  s.settings = clone_settings(core.settings.value);
  s.queue = core.queue_len.load();
  if (core.wb) s.db_path = wb_db_path(*core.wb).value_or("");
  std::lock_guard problem_lock(core.db_problem.mutex);
  s.db_problem = core.db_problem.value;
  std::lock_guard start_problem_lock(core.settings_problem.mutex);
  s.settings_problem = core.settings_problem.value;
  s.scanning = scanner_running();
  std::lock_guard last_lock(core.last.mutex);
  for (const auto& [marketplace, op] : core.last.value) s.last[marketplace] = op.cell;
  std::lock_guard skipped_lock(core.skipped.mutex);
  if (core.skipped.value) s.skipped_cell = core.skipped.value->cell;
  std::lock_guard update_lock(core.update.mutex);
  s.update = core.update.value;
  std::lock_guard seen_lock(core.ozon_seen.mutex);
  if (core.ozon_seen.value) s.ozon_seen = seconds_since(*core.ozon_seen.value, platform::filetime_now());
  std::lock_guard version_lock(core.ozon_extension_version.mutex);
  s.ozon_extension_version = core.ozon_extension_version.value;
  s.bundled_extension_version = ozon::bundled_extension_version();
}

}  // namespace

MarketplaceStatus ozon_waiting_status() {
  return make_status("ready", "Ожидание расширения…",
                     std::string("Откройте ") + product::kOzonWebApp +
                         " в браузере с расширением — номер ячейки напечатается при приёмке");
}

std::optional<std::uint64_t> seconds_since(std::uint64_t stored, std::uint64_t now) {
  if (now < stored) return std::nullopt;
  return (now - stored) / kFiletimeTicksPerSecond;
}

UiState build_ui_state(Core& core) {
  UiState s;
  {
    std::lock_guard lock(core.status.mutex);
    s.status = core.status.value;
  }
  // The defaults take their own locks one at a time, so they are computed
  // before the nested locks below are taken.
  if (!s.status.contains("wb")) s.status["wb"] = wb_idle_status(core);
  if (!s.status.contains("ozon")) s.status["ozon"] = ozon_waiting_status();
  s.version = product::kVersion;
  copy_locked_parts(core, s);
  return s;
}

void serialize_update_field(OJson& out, const std::optional<UpdateInfo>& update) {
  out["update"] = serialize_update_info(update ? &*update : nullptr);
}

std::string serialize_ui_state(const UiState& s) {
  OJson j = OJson::object();
  j["version"] = s.version;
  j["settings"] = settings_to_ordered_json(s.settings);
  OJson status = OJson::object();
  for (const auto& [marketplace, st] : s.status) status[marketplace] = status_member(st);
  j["status"] = status;
  j["queue"] = s.queue;
  j["dbPath"] = s.db_path;
  j["dbProblem"] = s.db_problem;
  j["settingsProblem"] = s.settings_problem;
  j["scanning"] = s.scanning;
  OJson last = OJson::object();
  for (const auto& [marketplace, cell] : s.last) last[marketplace] = cell;
  j["last"] = last;
  j["skippedCell"] = s.skipped_cell;
  serialize_update_field(j, s.update);
  j["ozonSeen"] = s.ozon_seen ? OJson(*s.ozon_seen) : OJson(nullptr);
  j["ozonExtensionVersion"] = s.ozon_extension_version;
  j["bundledExtensionVersion"] = s.bundled_extension_version;
  return answer_text(j);
}

void clear_wb_status(std::map<std::string, MarketplaceStatus>& statuses) { statuses.erase("wb"); }

std::string answer_text(const OJson& value) {
  return value.dump(-1, ' ', false, OJson::error_handler_t::replace);
}

std::string answer_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace morvane
