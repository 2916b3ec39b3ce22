#include "shell/app_context.h"

#include "build_settings.h"
#include "core/product.h"

namespace morvane::shell {

namespace {

std::optional<std::string> load_window_icon(const AssetTable& icons) {
  static constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
  auto png = AssetProvider(icons).get("/icon.png");
  if (!png || !png->starts_with(kPngSignature)) return std::nullopt;  // silently no icon
  return png;
}

}  // namespace

AppContext build_app_context(const AssetTable& web, const AssetTable& icons) {
  AppContext ctx;
  ctx.product_title = product::kTitle;
  ctx.version = product::kVersion;
  ctx.identifier = product::kIdentifier;
  ctx.main_window.title = product::kTitle;
  ctx.assets = std::make_shared<const AssetProvider>(web);
  ctx.window_icon_png = load_window_icon(icons);
  ctx.update_endpoint = build_settings::kUpdateEndpoint;
  ctx.update_public_key = build_settings::kUpdatePublicKey;
  return ctx;
}

}  // namespace morvane::shell
