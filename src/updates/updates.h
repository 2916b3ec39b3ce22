// What the rest of the program calls of the updater: the commands
// "check_update" and "install_update", the periodic check, and the events
// "update" and "update-progress" they send through Core.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "core/core.h"
#include "updates/updater.h"

namespace morvane {

// Sends "update" with the JSON form of `info` (null for none) when Core.app
// is set; dropped otherwise.
void emit_update(Core& core, const std::optional<UpdateInfo>& info);

// The command "check_update": the JSON form of the result (null or the
// object), stored in Core.update and sent as "update"; or the check's error.
std::expected<std::string, std::string> check_update(Updater& updater, const std::shared_ptr<Core>& core);

// The command "install_update": on success the process has ended.
std::expected<std::string, std::string> install_update(Updater& updater, Core& core, const InstallHooks& hooks);

// Checks at once, then again config().check_interval after each check has
// ended, for the life of the process. A failed check changes nothing.
[[noreturn]] void update_check_loop(std::shared_ptr<Updater> updater, std::shared_ptr<Core> core);

// Starts update_check_loop as a task of `runner` and returns at once.
void spawn_update_check_loop(std::shared_ptr<Updater> updater, std::shared_ptr<Core> core, const TaskRunner& runner);

}  // namespace morvane
