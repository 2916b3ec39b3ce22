#include "text/white_space.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(WhiteSpace, TrimsEveryUnicodeWhiteSpaceAtBothEnds) {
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
      {" \t\u00a0AA:BB\u3000\n", "AA:BB"},
      {"\u2003", ""},
      {"   ", ""},
      {"", ""},
      {"\x80 1 \x80", "\x80 1 \x80"},             // invalid bytes are never white space
      {" \xE3\x80", "\xE3\x80"},                    // nor is a cut-off ideographic space
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

TEST(WhiteSpace, PropertyHoldsExactlyForTheListedCharacters) {
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029,
                     0x202F, 0x205F, 0x3000})
    EXPECT_TRUE(is_unicode_white_space(c)) << std::hex << static_cast<unsigned>(c);
  for (char32_t c : {0x08, 0x0E, 0x1F, 0x84, 0x180E, 0x200B, 0x200C, 0x2060, 0xFEFF})
    EXPECT_FALSE(is_unicode_white_space(c)) << std::hex << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace morvane
