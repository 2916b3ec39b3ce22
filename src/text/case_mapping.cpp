/*
 * Maps text to upper case by converting it to UTF-16, letting ICU do the mapping and converting
 * back. Capitalizing sends just the first character through the same path.
 */
#include "text/case_mapping.h"

#include <unicode/ustring.h>

#include "text/utf16.h"
#include "text/utf8.h"

namespace morvane {

std::string to_upper(std::string_view text) {
  const std::u16string source = utf8_to_utf16(text);
  const auto source_length = static_cast<std::int32_t>(source.size());
  // Upper case grows a text at most threefold; ICU says the length it needs
  // should that ever fall short.
  std::u16string upper(source.size() * 3, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Reset on each attempt, since ICU does nothing when handed a code that already reports a
    // failure.
    UErrorCode err = U_ZERO_ERROR;
    const std::int32_t length = u_strToUpper(upper.data(), static_cast<std::int32_t>(upper.size()), source.data(),
                                             source_length, "", &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      upper.assign(static_cast<std::size_t>(length), u'\0');
      continue;
    }
    if (U_FAILURE(err)) break;
    upper.resize(static_cast<std::size_t>(length));
    return utf16_to_utf8(upper);
  }
  // Reached when ICU fails: the case stays as it was, but the result is still valid UTF-8.
  return utf8_lossy(text);
}

std::string capitalize_first(std::string_view text) {
  if (text.empty()) return {};
  const Utf8Step first = utf8_step(text, 0);
  if (!first.ok) return std::string(text);
  // The upper case may be longer than the character it replaces: "ßa" becomes "SSa".
  return to_upper(text.substr(0, first.length)) + std::string(text.substr(first.length));
}

}  // namespace morvane
