// Failures injected into the posix file layer's system calls: while an object
// lives, the entries a test sets in calls() replace the system's functions;
// the destructor puts the system's table back.
#pragma once

#include "platform/posix/sys_calls.h"

namespace morvane::testing {

class SysCallFaults {
 public:
  SysCallFaults() = default;
  ~SysCallFaults() { calls() = platform::posix::real_file_sys_calls(); }
  SysCallFaults(const SysCallFaults&) = delete;
  SysCallFaults& operator=(const SysCallFaults&) = delete;

  // The table in use; an entry set here is called in place of the system's.
  static platform::posix::FileSysCalls& calls() { return platform::posix::file_sys_calls(); }
  // The system's own functions, for a replacement that calls through.
  static const platform::posix::FileSysCalls& real() { return platform::posix::real_file_sys_calls(); }
};

}  // namespace morvane::testing
