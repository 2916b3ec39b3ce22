// posix backend of platform/process.h: getpid, and _Exit after flushing the
// standard streams.
#include "platform/process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace morvane::platform {

int current_process_id() { return static_cast<int>(::getpid()); }

void exit_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace morvane::platform
