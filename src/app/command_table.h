// The command surface: every front-end command by name, how it runs, and its
// handler over Core. The bridge in the shell serves exactly this table.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/commands.h"
#include "core/core.h"

namespace morvane {

bridge::CommandTable make_command_table(std::shared_ptr<Core> core);

// Runs the command of that name at once on this thread, whatever its mode;
// none when the name is not in the table (matched exactly).
std::optional<bridge::CommandAnswer> dispatch_command(const bridge::CommandTable& table, std::string_view name,
                                                     const nlohmann::json& args);

}  // namespace morvane
