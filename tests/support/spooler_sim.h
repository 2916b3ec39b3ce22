// The simulated print spooler as tests, tools and benchmarks drive it:
// printers.json, the jobs folder and the pages as images.
#pragma once

#include "platform/posix/sim/spooler_sim.h"
