// This process of platform/process.h on Win32: GetCurrentProcessId, whether
// another runs (OpenProcess with SYNCHRONIZE and a wait of no time), and the
// end after flushing the C runtime's streams (ExitProcess through _Exit).
#include "platform/process.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace morvane::platform {

int current_process_id() { return static_cast<int>(GetCurrentProcessId()); }

bool process_running(int pid) {
  if (pid <= 0) return false;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to inspect
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

void exit_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace morvane::platform
