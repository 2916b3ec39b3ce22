// The start-up discovery of the WB database: keeps a configured file that
// exists, otherwise searches for one (and stores it in the settings), probes
// it, and refreshes the WB idle status.
#pragma once

#include <functional>
#include <memory>

#include "core/marketplace_status.h"

namespace morvane {

struct Core;

// Computes the WB idle status from Core (the application core owns the rules).
using WbIdleStatusFn = std::function<MarketplaceStatus(Core&)>;

// The body of the discovery thread; reports only through the settings,
// Core.db_problem and the WB status. Takes Core's locks one at a time.
void wb_db_discovery(std::shared_ptr<Core> core, const WbIdleStatusFn& idle_status);

}  // namespace morvane
