// The one entry point of every label request, and the test-mode report.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/core.h"
#include "core/print_job.h"

namespace morvane {

// Checks the cell, a pending mandatory update and the 100-job limit, records
// the last operation, counts the job, emits "queue", sets the status "queued"
// and hands the job to the print worker. Errors are the user-facing texts.
std::expected<void, std::string> request_print(Core& core, PrintJob job);

// What test mode reports in place of a label: whether it would have been
// printed, and why.
struct TestModeResult {
  std::string marketplace, code, cell, full_address;
  bool would_print = false;
  std::string note;
};

// Test mode: writes a "test" row and a "test" status instead of printing.
void record_test_result(Core& core, const TestModeResult& result);

}  // namespace morvane
