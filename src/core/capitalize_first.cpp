#include "core/capitalize_first.h"

#include <algorithm>
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace morvane {

std::string capitalize_first(std::string_view text) {
  if (text.empty()) return {};
  std::int32_t length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), 8));
  std::int32_t end = 0;
  UChar32 first = 0;
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), end, length, first);
  if (first < 0) return std::string(text);  // not UTF-8 at its start: left as it is

  // The full mapping (it may give more than one character, "ß" -> "SS").
  UChar source[2];
  std::int32_t source_len = 0;
  U16_APPEND_UNSAFE(source, source_len, first);
  UChar upper[8];
  UErrorCode err = U_ZERO_ERROR;
  std::int32_t upper_len = u_strToUpper(upper, 8, source, source_len, "", &err);
  if (U_FAILURE(err)) return std::string(text);

  char utf8[32];
  std::int32_t utf8_len = 0;
  err = U_ZERO_ERROR;
  u_strToUTF8(utf8, sizeof utf8, &utf8_len, upper, upper_len, &err);
  if (U_FAILURE(err)) return std::string(text);
  std::string out(utf8, static_cast<std::size_t>(utf8_len));
  out.append(text.substr(static_cast<std::size_t>(end)));
  return out;
}

}  // namespace morvane
