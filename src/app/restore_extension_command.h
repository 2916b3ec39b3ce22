// The front-end command restore_extension: no arguments; answers the path of
// the Desktop copy of the extension as a JSON string, or the error text.
#pragma once

#include <nlohmann/json.hpp>

#include "shell/commands.h"

namespace morvane {

shell::CommandAnswer restore_extension_command(const nlohmann::json& args);

// The command table's row for it.
shell::Command restore_extension_row();

}  // namespace morvane
