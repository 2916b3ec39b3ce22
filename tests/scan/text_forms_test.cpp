#include <gtest/gtest.h>

#include "core/capitalize_first.h"
#include "core/marketplace_status.h"
#include "scan/decision_log.h"

namespace morvane {
namespace {

TEST(ShortCode, LastFourCharactersAndCount) {
  const std::pair<std::string, std::string> cases[] = {
      {"1234567890", "…7890 (10 зн.)"},
      {"12", "…12 (2 зн.)"},
      {"", "… (0 зн.)"},
      {"abcd", "…abcd (4 зн.)"},
      {"ШК-товар", "…овар (8 зн.)"},  // characters, not bytes
  };
  for (const auto& [code, expected] : cases) EXPECT_EQ(short_code(code), expected) << code;
  EXPECT_EQ(code_tail("2000111"), "…0111");
  EXPECT_EQ(code_tail("яб"), "…яб");
}

TEST(CapitalizeFirst, FullUpperCaseOfTheFirstCharacterOnly) {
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
