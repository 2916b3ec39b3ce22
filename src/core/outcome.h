// The one way an outcome of a scan or a label request is reported: its
// statistics row, then the status of its marketplace, then "stats-changed",
// so the front end reloads its statistics only once the row is there.
#pragma once

#include <functional>
#include <optional>

#include "core/marketplace_status.h"
#include "core/stats_event.h"

namespace morvane {

struct Core;

// Writes the row, runs `after_row` (when given), sets `status` for the row's
// marketplace (when given), then sends "stats-changed". A failure of any step
// is dropped; the next still runs.
void report_outcome(Core& core, const StatsEvent& row, std::optional<MarketplaceStatus> status,
                    const std::function<void()>& after_row = {});

}  // namespace morvane
