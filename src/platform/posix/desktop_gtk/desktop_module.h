// The GTK desktop is a module of its own (libmorvane_desktop_gtk.so beside
// the program), loaded only when a display exists: a headless start then
// never maps GTK, WebKitGTK and the two hundred libraries behind them, which
// would cost it most of its start-up time and memory.
#pragma once

namespace morvane::platform {
class DesktopLoop;
}

#define MORVANE_DESKTOP_MODULE_FILE "libmorvane_desktop_gtk.so"
#define MORVANE_DESKTOP_MODULE_ENTRY "morvane_open_gtk_desktop"

// The module's one entry point: the desktop (owned by the caller), or null
// when GTK cannot open the display. Tray pictures go into `tray_folder`.
extern "C" __attribute__((visibility("default"))) morvane::platform::DesktopLoop* morvane_open_gtk_desktop(
    const char* tray_folder);
