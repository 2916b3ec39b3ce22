// The real device includes its own backend's helpers.
#include "platform/spooler.h"
#include "platform/win32/wide.h"
