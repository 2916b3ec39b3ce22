/*
 * Checks how short_code and code_tail shorten a code to its last four characters, with and without
 * the count.
 */
#include <gtest/gtest.h>

#include "scan/decision_log.h"

namespace morvane {
namespace {

TEST(ShortCode, LastFourCharactersAndCount) {
  // "ШК-товар" is 15 bytes in UTF-8 but counts as 8 characters.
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

}  // namespace
}  // namespace morvane
