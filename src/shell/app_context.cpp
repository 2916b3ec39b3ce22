#include "shell/app_context.h"

#include "build_settings.h"
#include "core/product.h"

namespace morvane::shell {

AppContext build_app_context() {
  AppContext ctx;
  ctx.product_title = product::kTitle;
  ctx.version = product::kVersion;
  ctx.identifier = product::kIdentifier;
  ctx.update_endpoint = build_settings::kUpdateEndpoint;
  ctx.update_public_key = build_settings::kUpdatePublicKey;
  return ctx;
}

}  // namespace morvane::shell
