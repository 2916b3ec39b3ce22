#include "core/text.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(Text, TrimsEveryUnicodeWhiteSpaceAtBothEnds) {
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

TEST(Text, CountsCharactersNotBytes) {
  EXPECT_EQ(utf8_decode_lossy("1234").size(), 4u);
  EXPECT_EQ(utf8_decode_lossy(" 1234 ").size(), 6u);
  EXPECT_EQ(utf8_decode_lossy("Ячейка").size(), 6u);
  EXPECT_EQ(utf8_decode_lossy("\U0001F600").size(), 1u);
  EXPECT_EQ(utf8_decode_lossy("a\xFF" "b").size(), 3u);  // a stray byte counts as one
}

TEST(Text, StrictDecodingRefusesWhatLossyDecodingReplaces) {
  EXPECT_FALSE(utf8_decode("A\xC3"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));
  EXPECT_TRUE(is_valid_utf8("Ж7\U0001F600"));
  EXPECT_EQ(utf8_length("Ж7\U0001F600"), 3u);
  std::string out;
  for (char32_t c : {U'Ж', U'7', char32_t(0x1F600)}) utf8_append(out, c);
  EXPECT_EQ(out, "Ж7\U0001F600");
}

TEST(Text, MalformedSequencesDecodeAsReplacementCharacters) {
  EXPECT_EQ(utf8_decode_lossy("A\xC3"), (std::vector<char32_t>{U'A', 0xFFFD}));        // cut short
  EXPECT_EQ(utf8_decode_lossy("\xC0\xAF"), (std::vector<char32_t>{0xFFFD, 0xFFFD}));   // overlong
  EXPECT_EQ(utf8_decode_lossy("\xED\xA0\x80").front(), 0xFFFDu);                       // surrogate
  EXPECT_EQ(utf8_decode_lossy("Ж7"), (std::vector<char32_t>{0x416, U'7'}));
}

}  // namespace
}  // namespace morvane
