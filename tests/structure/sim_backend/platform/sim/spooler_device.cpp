// A simulation that takes a helper of the Win32 backend.
#include "platform/sim/spooler_model.h"
#include "platform/spooler.h"
#include "platform/win32/wide.h"
