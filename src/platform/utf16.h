// UTF-8 and the UTF-16 texts of the wide Windows calls, without a terminator.
#pragma once

#include <string>
#include <string_view>

namespace morvane::platform {

// Each byte that does not start a valid UTF-8 sequence becomes U+FFFD.
std::u16string utf8_to_u16(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string u16_to_utf8(std::u16string_view text);

}  // namespace morvane::platform
