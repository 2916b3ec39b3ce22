// The one JSON reader: positions in characters, the depth limit, the
// top-level key record and the byte-order mark option.
#include "core/json_text.h"

#include <gtest/gtest.h>

#include "text/utf8.h"

namespace morvane {
namespace {

// When the text parses after all, the test is marked as failed and an empty string comes back, so
// a caller's check on the message fails too instead of reading an error that is not there.
std::string error_of(std::string_view text, JsonReadOptions options = {}) {
  auto parsed = parse_json_text(text, options);
  EXPECT_FALSE(parsed) << text;
  return parsed ? std::string() : parsed.error();
}

TEST(JsonText, PositionsCountCharactersLinesAndTheEnd) {
  struct Case {
    const char* name;
    std::string text;
    std::string suffix;
  } cases[] = {
      {"ASCII", "{\"a\":1 x}", " at line 1 column 8"},
      {"two-byte letters before", "{\"a\":\"ééé\" x}", " at line 1 column 12"},
      {"four-byte character before", "[\"\U0001F600\",]", " at line 1 column 6"},
      {"second line restarts the column", "{\"ключ\":1,\n\"ж\":tru}", " at line 2 column 8"},
      {"end of input counts as one more", "{\"a\":\"ж\"", " at line 1 column 9"},
      {"empty text", "", " at line 1 column 1"},
      {"a stray byte counts as one", "[\"ж\x80\"]", " at line 1 column 4"},
  };
  // Only the end of the message is compared, which leaves the wording before the position free to
  // change.
  for (const auto& c : cases) EXPECT_TRUE(error_of(c.text).ends_with(c.suffix)) << c.name << ": " << error_of(c.text);
}

TEST(JsonText, ErrorTextIsValidUtf8WithoutTheLibraryPrefix) {
  // The inputs hold a byte that UTF-8 never uses and a two-byte and a three-byte sequence cut
  // short, so a message that quoted them raw would fail the first check.
  for (std::string_view text : {"\"\xff\"", "[1\xC3]", "{\"a\":\xE2\x82}"}) {
    std::string error = error_of(text);
    EXPECT_TRUE(is_valid_utf8(error)) << error;
    EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
    EXPECT_EQ(error.find("parse error"), std::string::npos) << error;
  }
}

TEST(JsonText, NestingStopsAfter128Levels) {
  EXPECT_TRUE(parse_json_text(std::string(128, '[') + std::string(128, ']')));
  EXPECT_EQ(error_of(std::string(129, '[') + std::string(129, ']')), "recursion limit exceeded at line 1 column 129");
  EXPECT_EQ(error_of("[\"[[\",\n" + std::string(128, '[')),
            "recursion limit exceeded at line 2 column 128");  // brackets in a string do not count
  // No bracket is closed here, yet the error names the 129th: reading stops at the limit, not at
  // the end of the text.
  EXPECT_EQ(error_of(std::string(1000000, '[')), "recursion limit exceeded at line 1 column 129");
}

TEST(JsonText, TopKeysKeepOrderAndDuplicatesOnlyWhenAsked) {
  const std::string text = R"({"b":1,"a":{"inner":0},"b":2})";
  auto with = parse_json_text(text, {.top_keys = true});
  ASSERT_TRUE(with) << with.error();
  // `inner` is absent because only the keys of the outermost object are recorded.
  EXPECT_EQ(with->top_keys, (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(with->value["b"], 2);  // the last of a repeated key
  auto without = parse_json_text(text);
  ASSERT_TRUE(without);
  EXPECT_TRUE(without->top_keys.empty());
  EXPECT_EQ(without->value, with->value);
}

TEST(JsonText, ByteOrderMarkIsSkippedUnlessRefused) {
  const std::string text = "\xEF\xBB\xBF{\"a\":1}";
  auto skipped = parse_json_text(text);
  ASSERT_TRUE(skipped) << skipped.error();
  EXPECT_EQ(skipped->value["a"], 1);
  EXPECT_EQ(error_of(text, {.refuse_bom = true}), "unexpected byte order mark at line 1 column 1");
  EXPECT_TRUE(parse_json_text(" {}", {.refuse_bom = true}));
}

TEST(JsonText, OnlyWhiteSpaceMayFollowTheValue) {
  EXPECT_TRUE(parse_json_text(" \t\r\n{} \r\n\t"));
  EXPECT_TRUE(error_of("{} {}").ends_with(" at line 1 column 4"));
  EXPECT_TRUE(error_of("{}\x0B").ends_with(" at line 1 column 3"));  // vertical tab is not JSON white space
}

}  // namespace
}  // namespace morvane
