// UTF-8 and the UTF-16 texts of the wide Windows calls, without a terminator.
#pragma once

#include <string>
#include <string_view>

namespace morvane::text {

// Each byte that does not start a valid UTF-8 sequence becomes U+FFFD.
std::u16string utf8_to_u16(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string u16_to_utf8(std::u16string_view text);
// Appends one scalar value as UTF-8.
void append_utf8(std::string& out, char32_t c);
// A path or other system text as a user-facing text: each byte that is not
// valid UTF-8 becomes U+FFFD (as a Windows path with an unpaired surrogate).
std::string utf8_repaired(std::string_view text);

}  // namespace morvane::text
