// The simulated Bluetooth LE adapter as tests, tools and benchmarks drive it:
// ble/devices.json and what the simulated printers printed.
#pragma once

#include "platform/posix/sim/ble_sim.h"
