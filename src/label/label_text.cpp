/*
 * Walks UTF-8 text one character at a time for decoding, counting and trimming. All three go
 * through for_each_char, which hands the visitor each value with its byte offset and length, so
 * they agree on where a character starts and how malformed bytes are treated.
 */
#include "label/label_text.h"

#include <array>
#include <cstdint>

namespace morvane::label {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The defaults are the malformed result, so returning {} yields U+FFFD and moves on by one byte.
struct Decoded {
  char32_t value = kReplacement;
  std::size_t length = 1;  // bytes consumed
};

std::uint8_t byte_at(std::string_view text, std::size_t i) {
  return static_cast<std::uint8_t>(text[i]);
}

// Decodes one sequence at `i`; rejects overlong forms, surrogates and values
// above U+10FFFF, consuming one byte of a malformed sequence.
Decoded decode_one(std::string_view text, std::size_t i) {
  const std::uint8_t lead = byte_at(text, i);
  if (lead < 0x80) return {lead, 1};
  std::size_t extra = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1Fu, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0Fu, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07u, minimum = 0x10000;
  } else {
    return {};
  }
  // i + extra is the sequence's last byte: a three-byte lead at 0 in a two-byte text gives 2 >= 2
  // and is rejected before any read past the end.
  if (i + extra >= text.size()) return {};  // cut short at the end
  for (std::size_t k = 1; k <= extra; ++k) {
    const std::uint8_t next = byte_at(text, i + k);
    if ((next & 0xC0) != 0x80) return {};
    // Each continuation byte adds six bits: D0 90 gives 0x10, then 0x10 << 6 | 0x10 = 0x410.
    value = (value << 6) | (next & 0x3Fu);
  }
  // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, extra + 1};
}

template <class Visit>
void for_each_char(std::string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode_one(text, i);
    visit(d.value, i, d.length);
    i += d.length;
  }
}

}  // namespace

std::vector<char32_t> decode_utf8(std::string_view text) {
  std::vector<char32_t> out;
  // Enough for any input, as each character consumes at least one byte.
  out.reserve(text.size());
  for_each_char(text, [&](char32_t c, std::size_t, std::size_t) { out.push_back(c); });
  return out;
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for_each_char(text, [&](char32_t, std::size_t, std::size_t) { ++n; });
  return n;
}

bool is_unicode_white_space(char32_t c) {
  static constexpr std::array<char32_t, 10> kSingles = {0x20,   0x85,   0xA0,   0x1680, 0x2028,
                                                        0x2029, 0x202F, 0x205F, 0x3000, 0x09};
  if (c >= 0x09 && c <= 0x0D) return true;
  if (c >= 0x2000 && c <= 0x200A) return true;
  for (char32_t s : kSingles)
    if (c == s) return true;
  return false;
}

std::string_view trim_white_space(std::string_view text) {
  // text.size() marks that no visible character was seen yet; no real offset can equal it.
  std::size_t first = text.size();
  std::size_t end = 0;
  for_each_char(text, [&](char32_t c, std::size_t at, std::size_t length) {
    if (is_unicode_white_space(c)) return;
    if (first == text.size()) first = at;
    // Moves past each visible character, so inner spaces stay: " A 1 " ends with first 1 and end
    // 4, giving "A 1".
    end = at + length;
  });
  if (first == text.size()) return {};
  return text.substr(first, end - first);
}

}  // namespace morvane::label
