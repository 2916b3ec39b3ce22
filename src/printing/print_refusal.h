// What a label request that request_print refused leaves behind, the same for
// WB and Ozon: a "skipped" row and a "denied" status, so the scan does not
// stay on "searching".
#pragma once

#include <string>
#include <string_view>

#include "core/stats_event.h"

namespace morvane {

struct Core;

// The refusal text without its leading "Печать недоступна: " (every one of
// them, so a doubled prefix goes too).
std::string strip_unavailable_prefix(std::string_view refusal);

// Reports the refusal: `row` names the code, cell, full address and
// marketplace; its result becomes "skipped" and its error the stripped text,
// and the status is "denied" for the row's cell with that text capitalised.
void record_refused_print(Core& core, StatsEvent row, std::string_view refusal);

}  // namespace morvane
