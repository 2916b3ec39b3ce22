// The commands on the settings and the WB database: get_state, save_settings
// and locate_db.
#pragma once

#include <memory>

#include "app/command_answer.h"
#include "app/ui_state.h"
#include "core/core.h"

namespace morvane {

CommandAnswer get_state(Core& core);
// Validates, syncs autostart when it changed, writes settings.json (rolling
// autostart back when that fails), applies the record and answers the snapshot.
// While the start's read of settings.json is owed (another program held the
// file), the file is read first and the change laid onto its settings; a file
// that is still held is not replaced and the save fails.
CommandAnswer save_settings(const std::shared_ptr<Core>& core, Settings next);
CommandAnswer locate_db(Core& core);

// What follows a new record in Core.settings (`old` the one it replaced): the
// WB lookup rules and path, the scanner on or off, the WB status cleared and
// sent ("status"). Answers the snapshot after it.
UiState put_settings_in_force(const std::shared_ptr<Core>& core, const Settings& old, const Settings& next);

}  // namespace morvane
