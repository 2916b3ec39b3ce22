// The updater inside the program: one per process, built from the build's
// settings, with the scanner and the process arguments that the installation
// needs, its two commands as task rows of the command table, and the
// periodic check that the set-up step starts.
#pragma once

#include <memory>
#include <vector>

#include "bridge/commands.h"
#include "core/core.h"
#include "updates/updates.h"

namespace morvane {

// The process's updater (created on first use; it keeps the update slots).
std::shared_ptr<Updater> program_updater();

// The scanner, the shell's clean-up and this process's arguments.
InstallHooks program_install_hooks(std::shared_ptr<Core> core);

// "check_update" and "install_update", both run as tasks.
std::vector<bridge::Command> update_commands(std::shared_ptr<Core> core);

// The last step of the set-up: the check at once and every 30 minutes.
void start_update_checks(std::shared_ptr<Core> core);

}  // namespace morvane
