#include "niimbot/text.h"

#include <cstdint>
#include <optional>
#include <string>

#include "core/text.h"

namespace morvane {

namespace {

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

bool upper_case_starts_with(std::string_view name, std::string_view prefix) {
  std::string upper;
  for (char32_t c : utf8_decode_lossy(name)) {
    if (upper.size() >= prefix.size()) break;
    auto up = ascii_upper(c);
    if (!up) break;
    upper += *up;
  }
  return std::string_view(upper).starts_with(prefix);
}

}  // namespace morvane
