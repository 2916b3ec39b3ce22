/*
 * Gathers the back end's state into one UiState and turns it into JSON text. build_ui_state copies
 * the statuses first, fills in missing ones, and then has copy_locked_parts read the rest while
 * its locks are held together, so those members belong to one moment. serialize_ui_state works on
 * that finished copy alone and touches no lock. Both answer_text overloads share the same dump
 * settings.
 */
#include "app/ui_state.h"

#include "app/idle_status.h"
#include "core/product.h"
#include "ozon/extension_package.h"
#include "ozon/ozon_pipe_status.h"
#include "platform/clock.h"
#include "scan/scan_hook.h"
#include "wbdb/wb_database.h"

namespace morvane {

namespace {

using OJson = nlohmann::ordered_json;

// A FILETIME counts steps of 100 nanoseconds, so one second is ten million of them.
constexpr std::uint64_t kFiletimeTicksPerSecond = 10'000'000;

// The snapshot's locks held together, in Core's documented order. The path
// lock of WbDatabase (after settings) and the hook's state lock (after the
// start-up problem) are taken and released inside.
void copy_locked_parts(Core& core, UiState& s) {
  // Each callback only copies out of the value it is given, because the references may not be used
  // once the locks are released.
  hold_in_order(
      core.settings,
      [&](const Settings& settings) {
        s.settings = clone_settings(settings);
        s.queue = core.queue_len.load();
        if (core.wb) s.db_path = wb_db_path(*core.wb).value_or("");
      },
      core.db_problem, [&](const std::string& problem) { s.db_problem = problem; },
      core.settings_problem,
      [&](const std::string& problem) {
        s.settings_problem = problem;
        s.scanning = scanner_running();
      },
      core.last,
      [&](const std::map<std::string, LastOperation>& last) {
        for (const auto& [marketplace, op] : last) s.last[marketplace] = op.cell;
      },
      core.skipped,
      [&](const std::optional<SkippedScan>& skipped) {
        if (skipped) s.skipped_cell = skipped->cell;
      },
      core.update, [&](const std::optional<UpdateInfo>& update) { s.update = update; },
      core.ozon_seen,
      [&](const std::optional<std::uint64_t>& seen) {
        // Stays empty both when there was no contact yet and when the clock now stands before the
        // stored time.
        if (seen) s.ozon_seen = seconds_since(*seen, platform::filetime_now());
      },
      core.ozon_extension_version,
      [&](const std::string& version) {
        s.ozon_extension_version = version;
        s.bundled_extension_version = ozon::bundled_extension_version();
      });
}

}  // namespace

std::optional<std::uint64_t> seconds_since(std::uint64_t stored, std::uint64_t now) {
  // The values are unsigned, so without this test an earlier `now` would wrap to a huge age. Equal
  // times give 0, and a difference of 25,000,000 ticks gives 2, since the division drops the
  // fraction.
  if (now < stored) return std::nullopt;
  return (now - stored) / kFiletimeTicksPerSecond;
}

UiState build_ui_state(Core& core) {
  UiState s;
  s.status = core.status.copy();
  // The defaults take their own locks one at a time, so they are computed
  // before the nested locks below are taken.
  if (!s.status.contains("wb")) s.status["wb"] = wb_idle_status(core);
  // A stored status wins; the default only fills a gap, which keeps both keys present for the
  // reader of the snapshot.
  if (!s.status.contains("ozon")) s.status["ozon"] = ozon_waiting_status();
  s.version = product::kVersion;
  s.update_problem = core.update_problem;
  copy_locked_parts(core, s);
  return s;
}

void serialize_update_field(OJson& out, const std::optional<UpdateInfo>& update) {
  out["update"] = serialize_update_info(update ? &*update : nullptr);
}

// An ordered_json writes members in the order they were inserted, so moving an assignment here
// changes the text that is sent.
std::string serialize_ui_state(const UiState& s) {
  OJson j = OJson::object();
  j["version"] = s.version;
  j["settings"] = settings_to_ordered_json(s.settings);
  OJson status = OJson::object();
  for (const auto& [marketplace, st] : s.status) status[marketplace] = status_to_json<OJson>(st);
  j["status"] = status;
  j["queue"] = s.queue;
  j["dbPath"] = s.db_path;
  j["dbProblem"] = s.db_problem;
  j["settingsProblem"] = s.settings_problem;
  j["updateProblem"] = s.update_problem;
  j["scanning"] = s.scanning;
  OJson last = OJson::object();
  for (const auto& [marketplace, cell] : s.last) last[marketplace] = cell;
  j["last"] = last;
  j["skippedCell"] = s.skipped_cell;
  serialize_update_field(j, s.update);
  // Null means that no age is known, which differs from 0, a contact within the last second.
  j["ozonSeen"] = s.ozon_seen ? OJson(*s.ozon_seen) : OJson(nullptr);
  j["ozonExtensionVersion"] = s.ozon_extension_version;
  j["bundledExtensionVersion"] = s.bundled_extension_version;
  return answer_text(j);
}

// With the entry gone, the next build_ui_state puts wb_idle_status in its place. Erasing an absent
// key does nothing.
void clear_wb_status(std::map<std::string, MarketplaceStatus>& statuses) { statuses.erase("wb"); }

std::string answer_text(const OJson& value) {
  return value.dump(-1, ' ', false, OJson::error_handler_t::replace);
}

std::string answer_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace morvane
