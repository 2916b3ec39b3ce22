/*
 * Takes the folder from the running executable's path, not from the working directory.
 */
#include "shell/resource_dir.h"

#include "platform/fs.h"

namespace morvane::shell {

std::optional<std::string> resource_dir() {
  auto exe = platform::executable_path();
  if (!exe) return std::nullopt;
  return platform::path_parent(*exe);
}

}  // namespace morvane::shell
