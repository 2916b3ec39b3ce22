// Strict semantic versions and their order; strict RFC 3339 dates.
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "updates/rfc3339.h"
#include "updates/semver.h"

namespace morvane {
namespace {

struct TextCase {
  std::string name;
  std::string text;
  bool valid;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class SemverTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(SemverTexts, ParseOnlyTheGrammar) {
  auto v = parse_semver(GetParam().text);
  EXPECT_EQ(v.has_value(), GetParam().valid) << GetParam().text;
  if (v) {
    EXPECT_EQ(v->text(), GetParam().text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SemverTexts,
    ::testing::Values(TextCase{"plain", "2.2.0", true}, TextCase{"pre_release", "2.2.0-rc.1", true},
                      TextCase{"build", "2.1.2+1", true}, TextCase{"pre_and_build", "1.0.0-alpha-1+exp.sha.5114f85", true},
                      TextCase{"build_leading_zero", "1.0.0+001", true}, TextCase{"two_parts", "2.2", false},
                      TextCase{"four_parts", "2.2.0.1", false}, TextCase{"leading_zero", "02.2.0", false},
                      TextCase{"pre_leading_zero", "1.0.0-01", false}, TextCase{"empty_pre", "1.0.0-", false},
                      TextCase{"empty_build", "1.0.0+", false}, TextCase{"empty_identifier", "1.0.0-a..b", false},
                      TextCase{"path_characters", "1.0.0-../../x", false}, TextCase{"backslash", "1.0.0+a\\b", false},
                      TextCase{"space", "1.0.0 ", false}, TextCase{"letter_v", "v1.0.0", false},
                      TextCase{"huge_number", "99999999999999999999.0.0", false}, TextCase{"empty", "", false}),
    morvane::testing::CaseName());

struct OrderCase {
  std::string name, lower, higher;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class SemverOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SemverOrder, HigherOrdersAbove) {
  auto a = parse_semver(GetParam().lower), b = parse_semver(GetParam().higher);
  ASSERT_TRUE(a && b);
  EXPECT_LT(compare_semver(*a, *b), 0);
  EXPECT_GT(compare_semver(*b, *a), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SemverOrder,
    ::testing::Values(OrderCase{"patch", "2.1.2", "2.1.3"}, OrderCase{"minor_numerically", "2.9.0", "2.10.0"},
                      OrderCase{"release_above_pre", "2.2.0-rc.1", "2.2.0"},
                      OrderCase{"numeric_pre_below_alpha", "1.0.0-1", "1.0.0-alpha"},
                      OrderCase{"longer_pre_above", "1.0.0-alpha", "1.0.0-alpha.1"},
                      OrderCase{"pre_numbers", "1.0.0-beta.2", "1.0.0-beta.11"},
                      OrderCase{"build_above_none", "2.1.2", "2.1.2+1"},
                      OrderCase{"build_numbers", "2.1.2+2", "2.1.2+10"}),
    morvane::testing::CaseName());

TEST(Versions, LeadingLettersVAreStripped) {
  EXPECT_EQ(strip_leading_v("vv2.2.0"), "2.2.0");
  EXPECT_EQ(strip_leading_v("2.2.0"), "2.2.0");
  EXPECT_EQ(strip_leading_v("vvv"), "");
}

class DateTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(DateTexts, FollowRfc3339) {
  EXPECT_EQ(check_rfc3339(GetParam().text).has_value(), GetParam().valid) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Dates, DateTexts,
    ::testing::Values(TextCase{"utc", "2026-12-16T10:00:00Z", true},
                      TextCase{"fraction_offset", "2026-12-16T10:00:00.123+03:00", true},
                      TextCase{"lower_case", "2026-12-16t10:00:00z", true},
                      TextCase{"leap_day", "2024-02-29T00:00:00Z", true},
                      TextCase{"leap_second", "2016-12-31T23:59:60Z", true},
                      TextCase{"no_leap_day", "2026-02-29T00:00:00Z", false},
                      TextCase{"no_offset", "2026-12-16T10:00:00", false},
                      TextCase{"space_separator", "2026-12-16 10:00:00Z", false},
                      TextCase{"hour_24", "2026-12-16T24:00:00Z", false},
                      TextCase{"short_year", "26-12-16T10:00:00Z", false},
                      TextCase{"offset_without_colon", "2026-12-16T10:00:00+0300", false},
                      TextCase{"trailing", "2026-12-16T10:00:00Z ", false},
                      TextCase{"empty_fraction", "2026-12-16T10:00:00.Z", false},
                      TextCase{"month_13", "2026-13-01T10:00:00Z", false}),
    morvane::testing::CaseName());

}  // namespace
}  // namespace morvane
