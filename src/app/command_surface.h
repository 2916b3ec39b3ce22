// The commands the front end may call over the bridge.
#pragma once

#include <memory>

#include "core/core.h"
#include "shell/app.h"
#include "shell/commands.h"

namespace morvane {

shell::CommandTable command_surface(std::shared_ptr<Core> core, std::shared_ptr<shell::App> app);

}  // namespace morvane
