// Upper-casing the first character of a message shown in a status line.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

// The text with its first character replaced by its Unicode upper case.
std::string capitalize_first(std::string_view text);

}  // namespace morvane
