// platform/desktop_loop.h on Win32 until the tray and window exist: no
// desktop, so the program runs headless (the bridge serves any browser).
#include "platform/desktop_loop.h"

namespace morvane::platform {

std::unique_ptr<DesktopLoop> open_desktop() { return nullptr; }

}  // namespace morvane::platform
