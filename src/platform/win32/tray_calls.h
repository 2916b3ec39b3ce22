// The notification area's one call, Shell_NotifyIconW, through a replaceable
// table (platform/call_table.h), so that a test can have
// the shell refuse the icon the way it does at logon, before the taskbar
// exists. Private to the win32 backend and its tests.
//
// A program started by a test cannot be reached that way: while the file
// named by MORVANE_TRAY_REFUSED_WHILE exists, the table's first entry
// refuses every NIM_ADD as that shell does (FALSE, ERROR_TIMEOUT). The
// variable is read once, at the first call.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include "platform/call_table.h"

namespace morvane::platform::win32 {

struct TraySysCalls {
  BOOL(WINAPI* Shell_NotifyIconW)(DWORD, PNOTIFYICONDATAW);
};

// Replace the entry only while the desktop loop's thread is not in a tray
// call (before the tray is made, or from the loop's own thread).
CallTable<TraySysCalls>& tray_sys_calls();

}  // namespace morvane::platform::win32
