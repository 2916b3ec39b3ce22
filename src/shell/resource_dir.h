// The shell's resource folder: where the installer places the files that ship
// beside the program (the folder "ozon-extension"), i.e. the folder of the
// running executable.
#pragma once

#include <optional>
#include <string>

namespace morvane::shell {

// None when the executable's path cannot be determined.
std::optional<std::string> resource_dir();

}  // namespace morvane::shell
