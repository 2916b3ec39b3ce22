// The commands the front end may call over the bridge.
#pragma once

#include <memory>

#include "core/core.h"
#include "shell/commands.h"

namespace morvane {

shell::CommandTable command_surface(std::shared_ptr<Core> core);

}  // namespace morvane
