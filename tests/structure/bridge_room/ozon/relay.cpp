// A subsystem that serves the page itself, beside the bridge.
#include "bridge/bridge.h"
#include "core/core.h"
