/*
 * Builds the WB status from the database problem, the scanner's state and the settings. The first
 * matching check wins, so a database problem hides a pause, and test mode hides the
 * acceptance-only hint.
 */
#include "app/idle_status.h"

#include "scan/scan_hook.h"
#include "wbdb/wb_database.h"

namespace morvane {

namespace {

// Copies a single field out under the settings lock. Each call locks anew, so two reads in one
// status may see settings from before and after a save.
template <class T>
T setting(Core& core, T Settings::*member) {
  return core.settings.update([&](const Settings& held) { return held.*member; });
}

}  // namespace

MarketplaceStatus wb_idle_status(Core& core) {
  const std::string problem = core.db_problem.copy();
  if (!problem.empty()) {
    const char* title = lacks_acceptance_mark(problem) ? "Автопечать WB остановлена" : "Нет доступа к базе WB";
    return make_cell_status("error", "", title, problem);
  }
  // Paused needs both conditions: a running scanner or the background setting alone is enough to
  // go on.
  if (!scanner_running() && !setting(core, &Settings::background))
    return make_cell_status("paused", "", "Сканирование на паузе",
                            "Сканы не печатаются — включите фоновое сканирование");
  if (setting(core, &Settings::test_mode))
    return make_cell_status("ready", "", "Режим проверки",
                            "Отсканируйте товар — покажу, напечаталась бы этикетка, но печатать не буду");
  if (setting(core, &Settings::acceptance_only))
    return make_cell_status("ready", "", "Готов к сканированию",
                            "Отсканируйте товар при приёмке — номер ячейки напечатается сам");
  return make_cell_status("ready", "", "Готов к сканированию",
                          "Отсканируйте товар в WB_PVZ — номер ячейки напечатается сам");
}

}  // namespace morvane
