// The commands the front end may call over the bridge.
#pragma once

#include <memory>

#include "bridge/commands.h"
#include "core/core.h"

namespace morvane {

bridge::CommandTable command_surface(std::shared_ptr<Core> core);

}  // namespace morvane
