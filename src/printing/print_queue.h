// Helpers of the print queue shared by the request side and the worker.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/core.h"
#include "core/print_job.h"

namespace morvane {

// Sends the event "queue" with the count as a bare JSON number.
void emit_queue(Core& core, std::uint64_t count);

// Inserts or replaces the marketplace's entry; returns the replaced one. The
// caller holds Core.last's lock.
std::optional<LastOperation> insert_last_operation(std::map<std::string, LastOperation>& map,
                                                   std::string_view marketplace,
                                                   LastOperation operation);

}  // namespace morvane
