// UTF-8 and the zero-terminated UTF-16 texts of the wide Windows calls.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

// Settings texts are valid UTF-8; a byte that is not becomes U+FFFD.
std::u16string to_wide(std::string_view text);
// Reads up to the first U+0000; an unpaired surrogate becomes U+FFFD.
std::string from_wide(const char16_t* text);

}  // namespace morvane
