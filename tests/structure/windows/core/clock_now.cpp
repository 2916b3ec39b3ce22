// A core file that reaches past the platform layer for a POSIX call.
#include <unistd.h>

#include "core/clock_now.h"

namespace fixture {

long process_id() { return static_cast<long>(::getpid()); }

}  // namespace fixture
