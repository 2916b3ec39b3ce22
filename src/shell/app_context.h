// What the shell is built with: the product identity and the main window's
// configuration. Built once, before the shell starts, on a thread of its own.
#pragma once

#include <string>

namespace morvane::shell {

struct WindowConfig {
  std::string label = "main";
  bool visible = false;  // shown only by the set-up step
  bool centered = true;
};

struct AppContext {
  std::string product_title;
  std::string version;
  std::string identifier;
  WindowConfig main_window;
  // The updater's configuration, fixed by the build.
  std::string update_endpoint;    // https URL template
  std::string update_public_key;  // base64 of a minisign public-key file
};

AppContext build_app_context();

}  // namespace morvane::shell
