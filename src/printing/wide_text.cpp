#include "printing/wide_text.h"

#include "core/text.h"

namespace morvane {

namespace {

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void put_wide(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

}  // namespace

std::u16string to_wide(std::string_view text) {
  std::u16string out;
  if (auto chars = utf8_decode(text)) {
    for (char32_t c : *chars) put_wide(out, c);
    return out;
  }
  // Not valid UTF-8: decode what is valid, one U+FFFD per bad byte.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    while (len <= 4 && i + len <= text.size() && !utf8_decode(text.substr(i, len))) ++len;
    if (len <= 4 && i + len <= text.size()) {
      put_wide(out, (*utf8_decode(text.substr(i, len)))[0]);
      i += len;
    } else {
      out += u'\uFFFD';
      ++i;
    }
  }
  return out;
}

std::string from_wide(const char16_t* text) {
  std::string out;
  if (!text) return out;
  for (std::size_t i = 0; text[i] != 0; ++i) {
    const char16_t u = text[i];
    if (is_high(u) && is_low(text[i + 1])) {
      utf8_append(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00));
      ++i;
    } else if (is_high(u) || is_low(u)) {
      utf8_append(out, 0xFFFD);
    } else {
      utf8_append(out, u);
    }
  }
  return out;
}

}  // namespace morvane
