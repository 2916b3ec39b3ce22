/*
 * Builds the path from an environment value and two constants, afresh on each call.
 */
#include "core/data_dir.h"

#include "platform/env.h"
#include "platform/fs.h"

namespace morvane {

std::string app_data_dir() {
  std::string base = platform::env_nonempty("APPDATA").value_or(".");
  return platform::path_join(platform::path_join(base, kDataFolderMaker), kDataFolderName);
}

}  // namespace morvane
