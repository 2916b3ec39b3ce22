// Small text helpers over UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

bool is_valid_utf8(std::string_view s);
// Decodes valid UTF-8 into scalar values (invalid input gives none).
std::optional<std::vector<char32_t>> utf8_decode(std::string_view s);
// Decodes UTF-8, each byte of a malformed sequence becoming U+FFFD, so a
// damaged text still shows something instead of vanishing.
std::vector<char32_t> utf8_decode_lossy(std::string_view s);
void utf8_append(std::string& out, char32_t c);
// Number of Unicode scalar values of valid UTF-8.
std::size_t utf8_length(std::string_view s);
// Unicode White_Space property.
bool is_unicode_white_space(char32_t c);
// Removes Unicode White_Space characters from both ends.
std::string_view trim_white_space(std::string_view s);

}  // namespace morvane
