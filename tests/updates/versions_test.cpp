// Strict semantic versions and their order; strict RFC 3339 dates.
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "updates/rfc3339.h"
#include "updates/semver.h"

namespace morvane {
namespace {

// Pins the accepted grammar and the ordering of version texts, and the accepted grammar of dates.
// TextCase serves two suites: SemverTexts runs its texts through parse_semver, DateTexts through
// check_rfc3339, and `valid` says whether a value is expected back. SemverOrder parses pairs of
// versions first and then compares them, so its rows must be valid versions themselves.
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
    // Printing a parsed version has to give back the input exactly, so the build part "001" must
    // keep its zeros.
    EXPECT_EQ(v->text(), GetParam().text);
  }
}

// Leading zeros are refused in the numbers and in numeric pre-release parts ("1.0.0-01") but
// allowed in build metadata ("1.0.0+001"). The huge number exceeds 64 bits, whose largest unsigned
// value is 18446744073709551615, and must be refused, not wrapped. "v1.0.0" is refused too, so a
// caller that expects such a prefix has to use strip_leading_v first.
INSTANTIATE_TEST_SUITE_P(
    Versions, SemverTexts,
    ::testing::Values(TextCase{"Plain", "2.2.0", true}, TextCase{"PreRelease", "2.2.0-rc.1", true},
                      TextCase{"Build", "2.1.2+1", true}, TextCase{"PreAndBuild", "1.0.0-alpha-1+exp.sha.5114f85", true},
                      TextCase{"BuildLeadingZero", "1.0.0+001", true}, TextCase{"TwoParts", "2.2", false},
                      TextCase{"FourParts", "2.2.0.1", false}, TextCase{"LeadingZero", "02.2.0", false},
                      TextCase{"PreLeadingZero", "1.0.0-01", false}, TextCase{"EmptyPre", "1.0.0-", false},
                      TextCase{"EmptyBuild", "1.0.0+", false}, TextCase{"EmptyIdentifier", "1.0.0-a..b", false},
                      TextCase{"PathCharacters", "1.0.0-../../x", false}, TextCase{"Backslash", "1.0.0+a\\b", false},
                      TextCase{"Space", "1.0.0 ", false}, TextCase{"LetterV", "v1.0.0", false},
                      TextCase{"HugeNumber", "99999999999999999999.0.0", false}, TextCase{"Empty", "", false}),
    morvane::testing::CaseName());

struct OrderCase {
  std::string name, lower, higher;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class SemverOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SemverOrder, HigherOrdersAbove) {
  auto a = parse_semver(GetParam().lower), b = parse_semver(GetParam().higher);
  ASSERT_TRUE(a && b);
  // Both directions are checked, so a comparison that returns the same sign whichever way round
  // fails.
  EXPECT_LT(compare_semver(*a, *b), 0);
  EXPECT_GT(compare_semver(*b, *a), 0);
}

// Numeric parts compare as numbers: as text, "10" would sort below "9" and "11" below "2". The
// build rows go beyond the semver standard, which ignores build metadata in precedence: here
// "2.1.2+1" is above "2.1.2", and +10 is above +2.
INSTANTIATE_TEST_SUITE_P(
    Versions, SemverOrder,
    ::testing::Values(OrderCase{"Patch", "2.1.2", "2.1.3"}, OrderCase{"MinorNumerically", "2.9.0", "2.10.0"},
                      OrderCase{"ReleaseAbovePre", "2.2.0-rc.1", "2.2.0"},
                      OrderCase{"NumericPreBelowAlpha", "1.0.0-1", "1.0.0-alpha"},
                      OrderCase{"LongerPreAbove", "1.0.0-alpha", "1.0.0-alpha.1"},
                      OrderCase{"PreNumbers", "1.0.0-beta.2", "1.0.0-beta.11"},
                      OrderCase{"BuildAboveNone", "2.1.2", "2.1.2+1"},
                      OrderCase{"BuildNumbers", "2.1.2+2", "2.1.2+10"}),
    morvane::testing::CaseName());

TEST(Versions, LeadingLettersVAreStripped) {
  EXPECT_EQ(strip_leading_v("vv2.2.0"), "2.2.0");
  EXPECT_EQ(strip_leading_v("2.2.0"), "2.2.0");
  // Nothing but letters v leaves an empty text, which parse_semver refuses.
  EXPECT_EQ(strip_leading_v("vvv"), "");
}

class DateTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(DateTexts, FollowRfc3339) {
  EXPECT_EQ(check_rfc3339(GetParam().text).has_value(), GetParam().valid) << GetParam().text;
}

// Dates are checked against the calendar: 29 February passes in 2024 and fails in 2026. Second 60
// passes in the leap second row, while hour 24 fails. Lower-case "t" and "z" are accepted, but a
// space as separator, a missing offset or anything after the offset is not.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateTexts,
    ::testing::Values(TextCase{"Utc", "2026-12-16T10:00:00Z", true},
                      TextCase{"FractionOffset", "2026-12-16T10:00:00.123+03:00", true},
                      TextCase{"LowerCase", "2026-12-16t10:00:00z", true},
                      TextCase{"LeapDay", "2024-02-29T00:00:00Z", true},
                      TextCase{"LeapSecond", "2016-12-31T23:59:60Z", true},
                      TextCase{"NoLeapDay", "2026-02-29T00:00:00Z", false},
                      TextCase{"NoOffset", "2026-12-16T10:00:00", false},
                      TextCase{"SpaceSeparator", "2026-12-16 10:00:00Z", false},
                      TextCase{"Hour24", "2026-12-16T24:00:00Z", false},
                      TextCase{"ShortYear", "26-12-16T10:00:00Z", false},
                      TextCase{"OffsetWithoutColon", "2026-12-16T10:00:00+0300", false},
                      TextCase{"Trailing", "2026-12-16T10:00:00Z ", false},
                      TextCase{"EmptyFraction", "2026-12-16T10:00:00.Z", false},
                      TextCase{"Month13", "2026-13-01T10:00:00Z", false}),
    morvane::testing::CaseName());

}  // namespace
}  // namespace morvane
