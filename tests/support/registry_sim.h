// The simulated HKCU hive as tests and tools drive it: registry.json with its
// keys, values and injected faults.
#pragma once

#include "platform/posix/sim/registry_sim.h"
