// The warning sound of platform/desktop.h on Win32: MessageBeep with the
// sound of the warning icon. Built when the simulation's record (platform/sim)
// is not.
#include <windows.h>

#include "platform/desktop.h"

namespace morvane::platform {

// Without a sound device there is nothing left to do, so the result is not looked at.
void warning_beep() { MessageBeep(MB_ICONWARNING); }

}  // namespace morvane::platform
