// The simulated keyboard as tests, tools and benchmarks drive it: injected key
// events and the local feed a scanner simulator types into.
#pragma once

#include "platform/posix/sim/keyboard_feed.h"
#include "platform/posix/sim/keyboard_sim.h"
