/*
 * Fills the shell's context from the product constants, the build settings and the embedded front
 * end; the main window gets only its title here and keeps the declared defaults for its size and
 * flags.
 */
#include "shell/app_context.h"

#include "build_settings.h"
#include "core/product.h"

namespace morvane::shell {

AppContext build_app_context(const bridge::AssetTable& web) {
  AppContext ctx;
  ctx.product_title = product::kTitle;
  ctx.version = product::kVersion;
  ctx.identifier = product::kIdentifier;
  ctx.main_window.title = product::kTitle;
  ctx.assets = std::make_shared<const bridge::AssetProvider>(web);
  ctx.window_icon = platform::load_app_icon();  // silently none when it fails
  ctx.update_endpoint = build_settings::kUpdateEndpoint;
  ctx.update_public_key = build_settings::kUpdatePublicKey;
  return ctx;
}

}  // namespace morvane::shell
