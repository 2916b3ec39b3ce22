// The one entry point of every label request, and the test-mode report.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/core.h"

namespace morvane {

// Checks the cell, a pending mandatory update and the 100-job limit, records
// the last operation, counts the job, emits "queue", sets the status "queued"
// and hands the job to the print worker. Errors are the user-facing texts.
std::expected<void, std::string> request_print(Core& core, std::string_view marketplace,
                                               std::string_view code, std::string_view cell,
                                               std::string_view full_address, bool repeat);

// Test mode: writes a "test" row and a "test" status instead of printing.
void record_test_result(Core& core, std::string_view marketplace, std::string_view code,
                        std::string_view cell, std::string_view full_address, bool would_print,
                        std::string_view note);

}  // namespace morvane
