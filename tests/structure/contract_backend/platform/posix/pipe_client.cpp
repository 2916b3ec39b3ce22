// A backend body includes its contract and its own backend's headers.
#include "platform/pipe.h"
#include "platform/posix/pipe_path.h"
