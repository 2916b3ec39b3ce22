// UTF-8 and UTF-16, the texts of the wide Windows calls: paths, printer and
// document names, registry values.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

// Invalid UTF-8 subparts become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

}  // namespace morvane
