// The tray's table of Win32 calls (the fault seam of tray_calls.h).
#include "platform/win32/tray_calls.h"

#include <string>

#include "platform/env.h"
#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

namespace {

const TraySysCalls kSystemTrayCalls{::Shell_NotifyIconW};

std::wstring& refused_while() {
  static std::wstring path;
  return path;
}

// What the shell answers while it has no taskbar to put the icon on.
BOOL WINAPI refused_while_the_file_exists(DWORD message, PNOTIFYICONDATAW data) {
  if (message == NIM_ADD && GetFileAttributesW(refused_while().c_str()) != INVALID_FILE_ATTRIBUTES) {
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  return ::Shell_NotifyIconW(message, data);
}

TraySysCalls first_table() {
  auto path = env_nonempty("MORVANE_TRAY_REFUSED_WHILE");
  if (!path) return kSystemTrayCalls;
  refused_while() = wide_path(*path);
  return TraySysCalls{refused_while_the_file_exists};
}

}  // namespace

CallTable<TraySysCalls>& tray_sys_calls() {
  static CallTable<TraySysCalls> table(kSystemTrayCalls, first_table());
  return table;
}

}  // namespace morvane::platform::win32
