// Which devices the test build has: the simulated ones, which keep a record
// of outward effects (actions.log) that tests can read, or the real Win32
// ones, which leave none.
#pragma once

namespace morvane::testing {

inline constexpr bool kSimulatedDevices = MORVANE_SIMULATED_DEVICES;

}  // namespace morvane::testing
