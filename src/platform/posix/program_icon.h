// The posix backend's stand-in for the program file's icon resource: the
// bytes of icons/icon.ico, compiled in by the build (cmake/shell.cmake).
#pragma once

#include <string_view>

namespace morvane::platform::posix {

std::string_view program_icon_file();

}  // namespace morvane::platform::posix
