/*
 * Converts between UTF-8 and UTF-16 one character at a time, leaving UTF-8 decoding and encoding
 * to text/utf8.h and handling surrogate pairs here.
 */
#include "text/utf16.h"

#include "text/utf8.h"

namespace morvane {

namespace {

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void utf16_append(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    // U+1F600 leaves 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  // Enough for any input: one to three bytes give one unit, four bytes give two.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = utf8_step(text, i);
    utf16_append(out, step.c);
    i += step.length;
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (is_high(u) && i + 1 < text.size() && is_low(text[i + 1])) {
      utf8_append(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00));
      // The low half was used with the high one; without this step it would also be written as
      // U+FFFD.
      ++i;
    } else if (is_high(u) || is_low(u)) {
      utf8_append(out, kReplacementCharacter);
    } else {
      utf8_append(out, u);
    }
  }
  return out;
}

}  // namespace morvane
