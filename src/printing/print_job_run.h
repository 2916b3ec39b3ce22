// One job of the print worker, with the printing step passed in (the worker
// passes print_label; a benchmark wraps it to time the worker around it).
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "core/core.h"
#include "core/print_job.h"

namespace morvane {

using PrintFunction =
    std::function<std::expected<void, std::string>(const Settings&, std::string_view)>;

// Prints with the settings valid now, writes the statistics row, counts the
// job out of the queue and shows the outcome ("queue", "status",
// "stats-changed", in that order).
void run_print_job(Core& core, const PrintJob& job, const PrintFunction& print);

// Receives and runs jobs until every sender is gone.
void run_print_loop(Channel<PrintJob>::Receiver& rx, Core& core, const PrintFunction& print);

}  // namespace morvane
