#include "text/utf8.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(Utf8, CountsCharactersNotBytes) {
  EXPECT_EQ(utf8_decode_lossy("1234").size(), 4u);
  EXPECT_EQ(utf8_decode_lossy(" 1234 ").size(), 6u);
  EXPECT_EQ(utf8_decode_lossy("Ячейка").size(), 6u);
  EXPECT_EQ(utf8_decode_lossy("\U0001F600").size(), 1u);
  EXPECT_EQ(utf8_decode_lossy("a\xFF" "b").size(), 3u);  // a stray byte counts as one
  EXPECT_EQ(utf8_length("Ж7\U0001F600"), 3u);
  EXPECT_EQ(utf8_length("a\xE2\x82" "b\x80\x80"), 5u);  // as many as the lossy decoding gives
}

TEST(Utf8, StrictDecodingRefusesWhatLossyDecodingReplaces) {
  EXPECT_FALSE(utf8_decode("A\xC3"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));     // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // past U+10FFFF
  EXPECT_FALSE(is_valid_utf8("\xE0\x80\xAF"));      // overlong
  EXPECT_TRUE(is_valid_utf8("Ж7\U0001F600\U0010FFFF"));
  std::string out;
  for (char32_t c : {U'Ж', U'7', char32_t(0x1F600)}) utf8_append(out, c);
  EXPECT_EQ(out, "Ж7\U0001F600");
  EXPECT_EQ(*utf8_decode(out), (std::vector<char32_t>{0x416, U'7', 0x1F600}));
}

// One U+FFFD for each maximal invalid subpart, in the decoded characters and
// in the repaired text alike.
TEST(Utf8, InvalidSubpartsBecomeOneReplacementEach) {
  struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"ASCII", "abc", "abc"},
      {"Cyrillic", "\xD0\xAF", "\xD0\xAF"},
      {"stray byte", "a\xFF" "b", "a\uFFFD" "b"},
      {"cut short at the end", "A\xC3", "A\uFFFD"},
      {"truncated three-byte sequence", "\xE2\x82", "\uFFFD"},
      {"truncated before ASCII", "\xE2\x82" "A", "\uFFFD" "A"},
      {"surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"overlong", "\xC0\xAF", "\uFFFD\uFFFD"},
      {"four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.name;
    EXPECT_EQ(utf8_decode_lossy(c.in), *utf8_decode(c.out)) << c.name;
  }
}

TEST(Utf8, FirstAndLastCharsCountScalarValues) {
  EXPECT_EQ(first_chars("", 32), "");
  EXPECT_EQ(first_chars("abc", 2), "ab");
  EXPECT_EQ(first_chars("жёлтый", 3), "жёл");
  EXPECT_EQ(first_chars("a😀b", 2), "a😀");
  EXPECT_EQ(first_chars("a😀b", 5), "a😀b");
  EXPECT_EQ(first_chars("abc", 0), "");
  EXPECT_EQ(last_chars("ШК-товар", 4), "овар");
  EXPECT_EQ(last_chars("a😀b", 2), "😀b");
  EXPECT_EQ(last_chars("яб", 4), "яб");
  EXPECT_EQ(last_chars("", 4), "");
}

}  // namespace
}  // namespace morvane
