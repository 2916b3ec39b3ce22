// The front-end command restore_extension (no arguments): the extension that
// ships in the shell's resource folder, or the build's source copy, restored
// to the Desktop. Answers the Desktop copy's path, or the error text.
#pragma once

#include <expected>
#include <string>

namespace morvane {

std::expected<std::string, std::string> restore_extension();

}  // namespace morvane
