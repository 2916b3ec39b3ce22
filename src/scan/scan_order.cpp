#include "scan/scan_order.h"

#include <vector>

#include "core/core.h"

namespace morvane {

namespace {

// Takes out the results that follow the applied counter without a gap.
std::vector<WbLookupResult> take_ready(ScanOrder& order) {
  std::vector<WbLookupResult> batch;
  for (auto it = order.waiting.find(order.applied_counter + 1); it != order.waiting.end();
       it = order.waiting.find(order.applied_counter + 1)) {
    batch.push_back(std::move(it->second));
    order.applied_counter = it->first;
    order.waiting.erase(it);
  }
  return batch;
}

}  // namespace

void deliver_in_order(Core& core, std::uint64_t number, WbLookupResult result,
                      const std::function<void(const WbLookupResult&)>& apply) {
  {
    std::lock_guard lock(core.scan_order.mutex);
    auto& order = core.scan_order.value;
    order.waiting.insert_or_assign(number, std::move(result));
    // One applier at a time: a second one could overtake the first's batch.
    if (order.draining) return;
    order.draining = true;
  }
  for (;;) {
    std::vector<WbLookupResult> batch;
    {
      std::lock_guard lock(core.scan_order.mutex);
      auto& order = core.scan_order.value;
      batch = take_ready(order);
      if (batch.empty()) {
        order.draining = false;
        return;
      }
    }
    for (const auto& r : batch) apply(r);
  }
}

}  // namespace morvane
