// What the shell is built with: the product identity, the main window's
// configuration, the page's policy, the embedded front end and the default
// window icon. Built once, before the shell starts, on a thread of its own.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "bridge/asset_provider.h"
#include "bridge/embedded_asset.h"
#include "platform/app_icon.h"

namespace morvane::shell {

struct WindowConfig {
  std::string label = "main";
  std::string entry_page = "index.html";
  std::string title;
  int width = 1040;
  int height = 700;
  int min_width = 900;
  int min_height = 600;
  bool resizable = true;
  bool visible = false;  // shown only by the set-up step
  bool centered = true;
  bool light_theme = true;  // whatever the system's theme is
};

struct AppContext {
  std::string product_title;
  std::string version;
  std::string identifier;
  WindowConfig main_window;
  std::shared_ptr<const bridge::AssetProvider> assets;
  // The default window icon, the program's own icon resource; none when it
  // cannot be loaded. The tray uses it too.
  std::optional<platform::RgbaPicture> window_icon;
  // The updater's configuration, fixed by the build.
  std::string update_endpoint;    // https URL template
  std::string update_public_key;  // base64 of a minisign public-key file
};

// `web`: the front end.
AppContext build_app_context(const bridge::AssetTable& web);

}  // namespace morvane::shell
