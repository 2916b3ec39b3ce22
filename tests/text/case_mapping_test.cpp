#include "text/case_mapping.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(CaseMapping, FullUpperCase) {
  const std::pair<std::string, std::string> cases[] = {
      {"niimbot d11", "NIIMBOT D11"},
      {"ёлка", "ЁЛКА"},
      {"straße", "STRASSE"},        // one character can become two
      {"\uFB01x", "FIX"},           // so can a ligature
      {"\u0131", "I"},              // dotless i
      {"\u0390", "\u0399\u0308\u0301"},  // and one can become three
      {"a\xFF" "b", "A\uFFFDB"},     // invalid bytes as U+FFFD
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(to_upper(text), expected) << text;
}

TEST(CaseMapping, CapitalizeFirstChangesTheFirstCharacterOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"нужно обновить программу", "Нужно обновить программу"},
      {"очередь печати", "Очередь печати"},
      {"ёлка", "Ёлка"},
      {"abc def", "Abc def"},
      {"123 abc", "123 abc"},
      {"Уже", "Уже"},
      {"ßx", "SSx"},  // one character can become two
      {"ǆa", "Ǆa"},
      {"", ""},
      {"\xff\xfe rest", "\xff\xfe rest"},  // not UTF-8 at its start: untouched
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(capitalize_first(text), expected) << text;
}

}  // namespace
}  // namespace morvane
