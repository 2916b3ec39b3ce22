// posix backend of platform/desktop_loop.h: dlopen of the GTK desktop module
// (desktop_gtk/) when a display exists, headless otherwise.
#include <dlfcn.h>

#include <cstdio>

#include "platform/desktop_loop.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/posix/desktop_gtk/desktop_module.h"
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
    std::fprintf(stderr, "the desktop could not be loaded, running without a window: %s\n", dlerror());
    return nullptr;
  }
  return reinterpret_cast<OpenDesktop>(dlsym(module, MORVANE_DESKTOP_MODULE_ENTRY));
}

}  // namespace

std::unique_ptr<DesktopLoop> open_desktop() {
  if (!env_nonempty("DISPLAY") && !env_nonempty("WAYLAND_DISPLAY")) return nullptr;
  OpenDesktop open = load_module();
  if (!open) return nullptr;
  return std::unique_ptr<DesktopLoop>(open(world_path("tray").c_str()));
}

}  // namespace morvane::platform
