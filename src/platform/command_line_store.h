// Where set_command_line keeps the arguments it made UTF-8, for
// command_line() (platform/env.h). Private to the backends' env bodies.
#pragma once

#include <string>
#include <vector>

namespace morvane::platform {

std::vector<std::string>& stored_command_line();

}  // namespace morvane::platform
