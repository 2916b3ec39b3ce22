// open_folder of platform/desktop.h on Win32: ShellExecuteExW "open" on the
// folder (win32/devices/shell_start.h), which the file manager shows. Built
// when the simulation (platform/sim) is not.
#include <windows.h>

#include "platform/desktop.h"
#include "platform/win32/devices/shell_start.h"

namespace morvane::platform {

void open_folder(std::string_view path) {
  // Nobody waits for the window: a folder that cannot be shown shows nothing.
  (void)win32::shell_start(L"open", path, "", SW_SHOWNORMAL);
}

}  // namespace morvane::platform
