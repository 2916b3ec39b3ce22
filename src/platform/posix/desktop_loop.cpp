// posix backend of platform/desktop_loop.h: dlopen of the GTK desktop module
// (desktop_gtk/) when a display exists, headless otherwise.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

#include "platform/desktop_loop.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/posix/desktop_gtk/desktop_module.h"
#include "platform/posix/env_lock.h"
#include "platform/stdio.h"
#include "platform/world.h"

namespace morvane::platform {

namespace {

using OpenDesktop = DesktopLoop* (*)(const char*);

// The module beside the executable; never unloaded (GTK cannot be).
OpenDesktop load_module() {
  auto exe = executable_path();
  if (!exe) return nullptr;
  const std::string path = path_parent(*exe) + "/" MORVANE_DESKTOP_MODULE_FILE;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    error_output_line(std::string("the desktop could not be loaded, running without a window: ") + dlerror());
    return nullptr;
  }
  return reinterpret_cast<OpenDesktop>(dlsym(module, MORVANE_DESKTOP_MODULE_ENTRY));
}

bool is_socket(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// With no session bus, GLib starts one for the display (dbus-launch
// --autolaunch), and on it WebKitGTK's accessibility lookup starts the
// accessibility bus (at-spi-bus-launcher, its own dbus-daemon, the
// registry): processes of nobody else's session that outlive the program.
// There is no session then for them to serve, so the program and its web
// processes run without a bus (the address points nowhere) and GTK without
// its accessibility bridge. A desktop's own session bus is used as it is.
void keep_from_starting_a_session_bus() {
  if (env_nonempty("DBUS_SESSION_BUS_ADDRESS")) return;
  if (auto runtime = env_nonempty("XDG_RUNTIME_DIR"); runtime && is_socket(*runtime + "/bus")) return;
  const std::string nowhere = "unix:path=" + world_path("no-session-bus");
  std::lock_guard lock(posix::env_mutex());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", nowhere.c_str(), 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
}

}  // namespace

std::unique_ptr<DesktopLoop> open_desktop() {
  if (!env_nonempty("DISPLAY") && !env_nonempty("WAYLAND_DISPLAY")) return nullptr;
  keep_from_starting_a_session_bus();
  OpenDesktop open = load_module();
  if (!open) return nullptr;
  return std::unique_ptr<DesktopLoop>(open(world_path("tray").c_str()));
}

}  // namespace morvane::platform
