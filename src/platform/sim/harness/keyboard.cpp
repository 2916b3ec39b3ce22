// Typing on the system keyboard (platform/harness.h) with the simulated
// devices: each event goes through the simulated keyboard's hooks
// (inject_key), which answer before the next one is typed.
#include <thread>

#include "platform/harness.h"
#include "platform/sim/keyboard_sim.h"

namespace morvane::platform {

OsResult<void> type_keys(const std::vector<TypedKey>& keys, std::chrono::milliseconds gap) {
  for (const TypedKey& key : keys) {
    if (key.down) std::this_thread::sleep_for(gap);
    sim::inject_key({key.vk, key.down, false, key.scan_code});
  }
  return {};
}

}  // namespace morvane::platform
