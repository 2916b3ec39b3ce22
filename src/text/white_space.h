// The Unicode White_Space property and trimming by it.
#pragma once

#include <string_view>

namespace morvane {

bool is_unicode_white_space(char32_t c);
// Removes White_Space characters from both ends; invalid bytes are never
// white space.
std::string_view trim_white_space(std::string_view s);

}  // namespace morvane
