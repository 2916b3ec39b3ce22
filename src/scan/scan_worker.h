// The worker of one WB scan: looks the code up, logs the decision, and hands
// the result over to be applied in scan order (a print request, a skipped
// scan, or a not-found status with the warning beep).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/scan_types.h"

namespace morvane {

struct Core;

// The thread body for the scan with this number.
void wb_scan_worker(std::string code, std::uint64_t number, std::shared_ptr<Core> core);

// The lookup of one code and its decision-log line (no ordering).
WbLookupResult look_up_scan(Core& core, const std::string& code);

// The decision-log text of a result: "ПЕЧАТЬ яч. ..." or "ПРОПУСК — ...".
std::string decision_text(const WbLookupResult& result);

// Applies one result: print request or test report, skipped scan, or not found.
void apply_scan_result(Core& core, const WbLookupResult& result);

}  // namespace morvane
