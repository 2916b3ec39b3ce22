// Text handling of the label: UTF-8 decoding into Unicode scalar values and
// trimming of white space as Unicode defines it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::label {

// The scalar values of a UTF-8 text. A malformed sequence becomes U+FFFD, so
// a damaged text still draws something visible instead of vanishing.
std::vector<char32_t> decode_utf8(std::string_view text);

// How many Unicode characters the text holds (malformed bytes count as one each).
std::size_t count_chars(std::string_view text);

// Characters with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// The text without white space at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace morvane::label
