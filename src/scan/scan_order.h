// WB scan results are applied strictly in scan order, whatever order their
// lookups finish in: a label must never be printed for the wrong item.
#pragma once

#include <cstdint>
#include <functional>

#include "core/scan_types.h"

namespace morvane {

struct Core;

// Parks the result under its scan number in Core.scan_order. When no other
// worker is applying results, this one becomes the applier: it takes out the
// results that are next in order, applies them outside the lock, and goes on
// until the next number is missing. Otherwise it leaves the result for the
// applier and returns at once. Nobody waits for anybody.
void deliver_in_order(Core& core, std::uint64_t number, WbLookupResult result,
                      const std::function<void(const WbLookupResult&)>& apply);

}  // namespace morvane
