// This process of platform/process.h on Win32: GetCurrentProcessId, and the
// end after flushing the C runtime's streams (ExitProcess through _Exit).
#include "platform/process.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace morvane::platform {

int current_process_id() { return static_cast<int>(GetCurrentProcessId()); }

void exit_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace morvane::platform
