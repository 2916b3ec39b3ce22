/*
 * Decodes, checks, repairs, counts and cuts UTF-8. The reading functions all advance by the length
 * utf8_step reports, so they agree on where a character or an invalid subpart ends. That length is
 * at least 1, which is what ends their loops.
 */
#include "text/utf8.h"

namespace morvane {

namespace {

bool in_range(unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

}  // namespace

Utf8Step utf8_step(std::string_view s, std::size_t at) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1, true};
  // Well-formed sequences (Unicode table 3-7): the lead byte fixes the length
  // and the range of the second byte, which shuts out overlong forms,
  // surrogates and values past U+10FFFF.
  std::size_t more = 0;
  // The narrowed range applies to the second byte alone; later bytes take the full 0x80 to 0xBF.
  unsigned lo = 0x80, hi = 0xBF;
  char32_t c = 0;
  if (in_range(b0, 0xC2, 0xDF)) {
    more = 1, c = b0 & 0x1Fu;
  } else if (in_range(b0, 0xE0, 0xEF)) {
    more = 2, c = b0 & 0x0Fu;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (in_range(b0, 0xF0, 0xF4)) {
    more = 3, c = b0 & 0x07u;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // A stray continuation byte or a lead that can start no valid sequence: the defaults report
    // one invalid byte.
    return {};
  }
  for (std::size_t k = 1; k <= more; ++k) {
    const bool fits = at + k < s.size() && (k == 1 ? in_range(byte(k), lo, hi) : in_range(byte(k), 0x80, 0xBF));
    // The byte that does not fit is left for the next step: E2 82 41 gives an invalid subpart of
    // length 2, then "A". A sequence cut off by the end of the text is reported the same way.
    if (!fits) return {kReplacementCharacter, k, false};
    // Each byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC, the euro sign.
    c = (c << 6) | (byte(k) & 0x3Fu);
  }
  return {c, more + 1, true};
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Step step = utf8_step(s, i);
    if (!step.ok) return false;
    i += step.length;
  }
  return true;
}

// All or nothing: one invalid subpart discards the characters decoded before it.
std::optional<std::vector<char32_t>> utf8_decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Step step = utf8_step(s, i);
    if (!step.ok) return std::nullopt;
    out.push_back(step.c);
    i += step.length;
  }
  return out;
}

std::vector<char32_t> utf8_decode_lossy(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Step step = utf8_step(s, i);
    out.push_back(step.c);
    i += step.length;
  }
  return out;
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  // U+FFFD takes three bytes and may replace a single one, so the result can outgrow the input;
  // the extra room is a hint, not a limit.
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = utf8_step(bytes, i);
    if (step.ok)
      out.append(bytes.substr(i, step.length));
    else
      utf8_append(out, kReplacementCharacter);
    i += step.length;
  }
  return out;
}

// Expects a scalar value: surrogates and values above U+10FFFF are not checked for and would yield
// bytes that utf8_step rejects.
void utf8_append(std::string& out, char32_t c) {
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

std::size_t utf8_length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) i += utf8_step(s, i).length;
  return n;
}

std::string first_chars(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < text.size(); ++n) i += utf8_step(text, i).length;
  return std::string(text.substr(0, i));
}

std::string last_chars(std::string_view text, std::size_t count) {
  const std::size_t total = utf8_length(text);
  // Also keeps the unsigned subtraction below from wrapping. For "абв" and a count of 2, the first
  // 1 character is 2 bytes long, and the text from there on is "бв".
  if (total <= count) return std::string(text);
  return std::string(text.substr(first_chars(text, total - count).size()));
}

}  // namespace morvane
