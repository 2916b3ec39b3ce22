/*
 * Hands both possible locations of the extension to the ozon module and passes its answer on
 * unchanged.
 */
#include "app/restore_extension_command.h"

#include "ozon/extension_package.h"
#include "ozon/extension_restore.h"
#include "shell/resource_dir.h"

namespace morvane {

std::expected<std::string, std::string> restore_extension() {
  return ozon::restore_extension(shell::resource_dir(), ozon::extension_fallback_dir());
}

}  // namespace morvane
