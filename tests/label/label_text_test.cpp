#include "label/label_text.h"

#include <gtest/gtest.h>

namespace morvane::label {
namespace {

TEST(LabelText, TrimsEveryUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"1234", "1234"},
      {"  1234 ", "1234"},
      {"\t\n\v\f\r1234\r\n", "1234"},
      {"\u00A01234\u3000", "1234"},                 // no-break and ideographic space
      {"\u20001\u2028\u2029\u202F\u205F", "1"},     // en quad ... medium math space
      {"\u00851 2\u1680", "1 2"},                   // inner space stays
      {"\u200B1234\u200B", "\u200B1234\u200B"},     // zero width space is no White_Space
      {"\uFEFF12", "\uFEFF12"},                     // nor is the byte-order mark
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

TEST(LabelText, CountsCharactersNotBytes) {
  EXPECT_EQ(count_chars("1234"), 4u);
  EXPECT_EQ(count_chars(" 1234 "), 6u);
  EXPECT_EQ(count_chars("Ячейка"), 6u);
  EXPECT_EQ(count_chars("\U0001F600"), 1u);
  EXPECT_EQ(count_chars("a\xFF" "b"), 3u);  // a stray byte counts as one
}

TEST(LabelText, MalformedSequencesDecodeAsReplacementCharacters) {
  EXPECT_EQ(decode_utf8("A\xC3"), (std::vector<char32_t>{U'A', 0xFFFD}));        // cut short
  EXPECT_EQ(decode_utf8("\xC0\xAF"), (std::vector<char32_t>{0xFFFD, 0xFFFD}));   // overlong
  EXPECT_EQ(decode_utf8("\xED\xA0\x80").front(), 0xFFFDu);                       // surrogate
  EXPECT_EQ(decode_utf8("Ж7"), (std::vector<char32_t>{0x416, U'7'}));
}

}  // namespace
}  // namespace morvane::label
