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
  const bool applier = core.scan_order.update([&](ScanOrder& order) {
    order.waiting.insert_or_assign(number, std::move(result));
    // One applier at a time: a second one could overtake the first's batch.
    if (order.draining) return false;
    order.draining = true;
    return true;
  });
  if (!applier) return;
  for (;;) {
    std::vector<WbLookupResult> batch = core.scan_order.update([](ScanOrder& order) {
      std::vector<WbLookupResult> ready = take_ready(order);
      if (ready.empty()) order.draining = false;
      return ready;
    });
    if (batch.empty()) return;
    for (const auto& r : batch) apply(r);
  }
}

}  // namespace morvane
