/*
 * Trims Unicode white space from both ends and returns a view into the caller's bytes, so that
 * text must outlive the result. Invalid UTF-8 stops the trimming on its side, and a text of white
 * space alone gives an empty view.
 */
#include "text/white_space.h"

#include "text/utf8.h"

namespace morvane {

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const Utf8Step step = utf8_step(s, begin);
    if (!step.ok || !is_unicode_white_space(step.c)) break;
    begin += step.length;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // A White_Space character takes at most three bytes and must end
    // exactly at `end`.
    std::size_t start = end - 1;
    while (start > begin && end - start < 3 && is_continuation(s[start])) --start;
    // In "a", space, 0x80 the walk back lands on the space, whose length 1 does not reach `end`,
    // so the stray byte and the space both stay.
    const Utf8Step step = utf8_step(s, start);
    if (!step.ok || start + step.length != end || !is_unicode_white_space(step.c)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace morvane
