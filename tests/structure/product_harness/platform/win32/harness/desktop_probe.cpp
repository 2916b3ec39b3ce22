// The harness includes its own room and the backend below it.
#include "platform/win32/harness/wine.h"
#include "platform/win32/unique_handle.h"
