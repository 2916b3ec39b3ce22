// posix backend of platform/process.h: getpid, kill(pid, 0), and _Exit after flushing the
// standard streams.
#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace morvane::platform {

int current_process_id() { return static_cast<int>(::getpid()); }

bool process_running(int pid) {
  if (pid <= 0) return false;  // 0 and -1 would name groups, not one process
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void exit_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace morvane::platform
