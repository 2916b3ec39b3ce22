#include "app/restore_extension_command.h"

#include "ozon/extension_package.h"
#include "ozon/extension_restore.h"
#include "shell/resource_dir.h"

namespace morvane {

shell::CommandAnswer restore_extension_command(const nlohmann::json&) {
  auto target = ozon::restore_extension(shell::resource_dir(), ozon::extension_fallback_dir());
  if (!target) return std::unexpected(target.error());
  return nlohmann::json(*target).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

shell::Command restore_extension_row() {
  return {"restore_extension", shell::CommandMode::inline_on_main, restore_extension_command};
}

}  // namespace morvane
