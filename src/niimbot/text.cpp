#include "niimbot/text.h"

#include <cstdint>
#include <optional>
#include <string>

namespace morvane {

namespace {

struct Decoded {
  char32_t c;
  std::size_t size;
};

// One UTF-8 sequence at the start of `s`; none when it is not valid.
std::optional<Decoded> decode(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || n > s.size()) return std::nullopt;
  char32_t c = n == 1 ? b : n == 2 ? (b & 0x1Fu) : n == 3 ? (b & 0x0Fu) : (b & 0x07u);
  for (std::size_t i = 1; i < n; ++i) {
    const auto t = static_cast<unsigned char>(s[i]);
    if ((t & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (t & 0x3Fu);
  }
  return Decoded{c, n};
}

bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The last UTF-8 sequence of `s`.
std::optional<Decoded> decode_last(std::string_view s) {
  for (std::size_t n = 1; n <= 4 && n <= s.size(); ++n) {
    const auto b = static_cast<unsigned char>(s[s.size() - n]);
    if ((b & 0xC0) != 0x80) {
      auto d = decode(s.substr(s.size() - n));
      return d && d->size == n ? d : std::nullopt;
    }
  }
  return std::nullopt;
}

// Upper case as far as it yields ASCII: a-z, the letters whose upper case is
// an ASCII letter (dotless i, long s) and the Latin ligatures. Every other
// character's upper case begins with a non-ASCII character, so it can take no
// part in an ASCII prefix and its exact upper case does not matter.
std::optional<std::string> ascii_upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 'A'));
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  switch (c) {
    case 0x0131: return "I";
    case 0x017F: return "S";
    case 0xFB00: return "FF";
    case 0xFB01: return "FI";
    case 0xFB02: return "FL";
    case 0xFB03: return "FFI";
    case 0xFB04: return "FFL";
    case 0xFB05:
    case 0xFB06: return "ST";
    default: return std::nullopt;
  }
}

}  // namespace

std::string_view niimbot_trim(std::string_view s) {
  while (!s.empty()) {
    auto d = decode(s);
    if (!d || !white_space(d->c)) break;
    s.remove_prefix(d->size);
  }
  while (!s.empty()) {
    auto d = decode_last(s);
    if (!d || !white_space(d->c)) break;
    s.remove_suffix(d->size);
  }
  return s;
}

bool upper_case_starts_with(std::string_view name, std::string_view prefix) {
  std::string upper;
  while (upper.size() < prefix.size() && !name.empty()) {
    auto d = decode(name);
    if (!d) return false;
    auto up = ascii_upper(d->c);
    if (!up) break;
    upper += *up;
    name.remove_prefix(d->size);
  }
  return std::string_view(upper).starts_with(prefix);
}

}  // namespace morvane
