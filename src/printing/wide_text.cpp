/*
 * Gives the printing code its two text conversions; a null pointer reads as an empty text.
 */
#include "printing/wide_text.h"

#include "text/utf16.h"

namespace morvane {

std::u16string to_wide(std::string_view text) { return text::utf8_to_u16(text); }

std::string from_wide(const char16_t* text) {
  return text ? text::u16_to_utf8(std::u16string_view(text)) : std::string();
}

}  // namespace morvane
