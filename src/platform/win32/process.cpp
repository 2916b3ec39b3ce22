// This process of platform/process.h on Win32: GetCurrentProcessId, whether
// another runs (OpenProcess with SYNCHRONIZE and a wait of no time), and the
// end after flushing the C runtime's streams (ExitProcess through _Exit).
#include "platform/process.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/win32/unique_handle.h"

namespace morvane::platform {

int current_process_id() { return static_cast<int>(GetCurrentProcessId()); }

bool process_running(int pid) {
  if (pid <= 0) return false;
  win32::UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to inspect
  return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

void exit_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace morvane::platform
