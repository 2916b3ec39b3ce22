/*
 * Decodes, checks, counts and trims UTF-8 by Unicode scalar value. Validation, both decoders and
 * trimming share decode_one, which moves the index only on success. On a bad byte the strict
 * functions give up, the lossy decoder substitutes and moves on, and trimming stops.
 */
#include "core/text.h"

#include "text/utf16.h"

namespace morvane {

namespace {

// Decodes one scalar value at s[i]; advances i. Returns false on invalid input.
bool decode_one(std::string_view s, std::size_t& i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    out = b0;
    ++i;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    // The lead byte gives the count of following bytes, its own payload bits and the smallest
    // value that length may encode. For D0 96, cp starts at 0x10 and becomes (0x10 << 6) | 0x16 =
    // 0x416.
    extra = 1, cp = b0 & 0x1Fu, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0Fu, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07u, min = 0x10000;
  } else {
    return false;
  }
  if (i + static_cast<std::size_t>(extra) >= s.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  // Refuses overlong forms (C0 80 would give 0, below 0x80), values past the Unicode range and
  // surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += static_cast<std::size_t>(extra) + 1;
  out = cp;
  return true;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  char32_t c = 0;
  while (i < s.size())
    if (!decode_one(s, i, c)) return false;
  return true;
}

std::optional<std::vector<char32_t>> utf8_decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  std::size_t i = 0;
  char32_t c = 0;
  while (i < s.size()) {
    if (!decode_one(s, i, c)) return std::nullopt;
    out.push_back(c);
  }
  return out;
}

std::vector<char32_t> utf8_decode_lossy(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t c = 0;
    if (decode_one(s, i, c)) {
      out.push_back(c);
    } else {
      out.push_back(0xFFFD);
      // decode_one left i in place, so one byte is skipped: a text ending in E2 82 gives two
      // U+FFFD.
      ++i;
    }
  }
  return out;
}

void utf8_append(std::string& out, char32_t c) { text::append_utf8(out, c); }

std::size_t utf8_length(std::string_view s) {
  std::size_t n = 0;
  // Counts the bytes that are not continuation bytes, one per scalar value in valid UTF-8.
  for (char ch : s)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  return n;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
  // Work on scalar boundaries; invalid bytes are never white space.
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t i = begin;
    char32_t c = 0;
    if (!decode_one(s, i, c) || !is_unicode_white_space(c)) break;
    begin = i;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // Steps back over continuation bytes to a possible lead byte. The decoded character must end
    // exactly at `end`: for a space followed by a stray 80, decoding the space stops one byte
    // short, so nothing is trimmed.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t i = start;
    char32_t c = 0;
    if (!decode_one(s, i, c) || i != end || !is_unicode_white_space(c)) break;
    end = start;
  }
  // A view into the caller's text, valid only as long as that text is.
  return s.substr(begin, end - begin);
}

}  // namespace morvane
