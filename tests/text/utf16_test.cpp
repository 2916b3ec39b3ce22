#include "text/utf16.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(Utf16, RoundTripsEveryPlane) {
  const std::string text = "Морвейн A-12 \U0001F600 \U0010FFFF";
  const std::u16string wide = utf8_to_utf16(text);
  EXPECT_EQ(wide, u"Морвейн A-12 \U0001F600 \U0010FFFF");
  EXPECT_EQ(utf16_to_utf8(wide), text);
  EXPECT_EQ(utf8_to_utf16(""), u"");
}

TEST(Utf16, BadInputBecomesReplacementCharacters) {
  EXPECT_EQ(utf8_to_utf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(utf8_to_utf16("\xE2\x82" "A"), u"\uFFFDA");  // one mark for a truncated sequence
  const char16_t lone_high[] = {u'A', 0xD800, u'B', 0};
  const char16_t lone_low[] = {0xDC00, u'x', 0};
  const char16_t high_at_end[] = {u'x', 0xDBFF, 0};
  const char16_t reversed[] = {0xDC00, 0xD800, 0};
  EXPECT_EQ(utf16_to_utf8(lone_high), "A\uFFFDB");
  EXPECT_EQ(utf16_to_utf8(lone_low), "\uFFFDx");
  EXPECT_EQ(utf16_to_utf8(high_at_end), "x\uFFFD");
  EXPECT_EQ(utf16_to_utf8(reversed), "\uFFFD\uFFFD");
}

}  // namespace
}  // namespace morvane
