// The status WB shows while no scan is under way.
#pragma once

#include "core/core.h"

namespace morvane {

MarketplaceStatus wb_idle_status(Core& core);

}  // namespace morvane
