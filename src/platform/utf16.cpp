/*
 * Converts text between UTF-8 and UTF-16 code units, one code point at a time, and never fails:
 * malformed input turns into U+FFFD. Towards UTF-16, a strict decoder validates each sequence
 * before its value is encoded; the other way, surrogate pairs are joined first. The encoders check
 * nothing themselves and rely on their callers for valid scalar values.
 */
#include "platform/utf16.h"

#include <cstdint>

namespace morvane::platform {

namespace {

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

void put_u16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    // The 20 bits left are split in half: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

void put_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The scalar value of the sequence at text[i] and its length, or length 0
// when the bytes there are not one valid sequence (overlong, surrogate, cut).
std::pair<char32_t, std::size_t> decode_one(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return {b, 1};
  // The lead byte's high bits give the length; a stray continuation byte or 0xF8 and above gives
  // 0.
  const std::size_t len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > text.size()) return {0, 0};
  char32_t cp = b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if (!is_continuation(c)) return {0, 0};
    cp = (cp << 6) | (c & 0x3F);
  }
  // Smallest value each length may carry, indexed by length: C0 80 decodes to 0, below 0x80, so it
  // is refused.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, len};
}

}  // namespace

std::u16string utf8_to_u16(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    auto [cp, len] = decode_one(text, i);
    if (len == 0) {
      out += u'\uFFFD';
      // Skips one byte only, so decoding resumes at the next possible lead byte; a cut E2 82
      // yields two U+FFFD.
      ++i;
    } else {
      put_u16(out, cp);
      i += len;
    }
  }
  return out;
}

std::string u16_to_utf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (is_high(u) && i + 1 < text.size() && is_low(text[i + 1])) {
      put_utf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00));
      ++i;
    } else if (is_high(u) || is_low(u)) {
      // Only this unit is consumed: D83D 0041 gives U+FFFD, then A.
      put_utf8(out, 0xFFFD);
    } else {
      put_utf8(out, u);
    }
  }
  return out;
}

}  // namespace morvane::platform
