/*
 * Runs the reporting steps in order; without a status, it leaves the stored one as it is.
 */
#include "core/outcome.h"

namespace morvane {

void report_outcome(Core& core, const StatsEvent& row, std::optional<MarketplaceStatus> status,
                    const std::function<void()>& after_row) {
  record_event(core, row);
  if (after_row) after_row();
  if (status) set_status(core, row.marketplace, std::move(*status));
  emit_stats_changed(core);
}

}  // namespace morvane
