#include "shell/app_context.h"

#include "core/product.h"

namespace morvane::shell {

AppContext build_app_context() {
  AppContext ctx;
  ctx.product_title = product::kTitle;
  ctx.version = product::kVersion;
  ctx.identifier = product::kIdentifier;
  return ctx;
}

}  // namespace morvane::shell
