// Reading the outside file's values of any class, and the number texts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <memory>

#include "wbdb/number_text.h"
#include "wbdb/sql_value.h"

namespace morvane {
namespace {

// Evaluates one SQL expression in an in-memory database and hands its value on.
class OneValue {
 public:
  // Leaves the statement standing on its single row, which value() then reads. If prepare fails,
  // stmt_ stays null and the step returns SQLITE_MISUSE, so the one expectation reports a bad
  // expression too.
  explicit OneValue(const std::string& expr) {
    sqlite3_open(":memory:", &db_);
    sqlite3_prepare_v2(db_, ("select " + expr).c_str(), -1, &stmt_, nullptr);
    EXPECT_EQ(sqlite3_step(stmt_), SQLITE_ROW) << expr;
  }
  // The statement must go first: sqlite3_close refuses with SQLITE_BUSY while a statement is still
  // open, and the connection would leak.
  ~OneValue() {
    sqlite3_finalize(stmt_);
    sqlite3_close(db_);
  }
  // The value belongs to the statement, so it may be used only while this object lives.
  sqlite3_value* value() { return sqlite3_column_value(stmt_, 0); }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// Reals are written without an exponent or a needless fraction: 12.0 gives "12" and 1e21 all 22
// digits. The invalid byte FF turns into U+FFFD, whose literal is split before "B" because B would
// be read as another hex digit. A blob has no text even when its bytes spell digits, as x'3132'
// does.
TEST(SqlValueText, EveryClass) {
  struct {
    const char* expr;
    std::optional<std::string> text;
  } cases[] = {{"42", "42"},
               {"-9223372036854775808", "-9223372036854775808"},
               {"12.0", "12"},
               {"1.5", "1.5"},
               {"-0.25", "-0.25"},
               {"0.1", "0.1"},
               {"1e21", "1000000000000000000000"},
               {"1e-7", "0.0000001"},
               {"123456789.125", "123456789.125"},
               {"9e999", "inf"},
               {"'7 '", "7 "},
               {"'Яч'", "Яч"},
               {"cast(x'41ff42' as text)", "A\xEF\xBF\xBD" "B"},
               {"null", std::nullopt},
               {"x'3132'", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    OneValue v(c.expr);
    EXPECT_EQ(sql_value_text(v.value()), c.text);
  }
}

// Range is handled differently by class: a real beyond int64 is clamped, so 1e30 gives the
// maximum, while digits in text that do not fit, such as '9223372036854775808', give no mark. Text
// may have outer spaces and a sign, but no exponent, no letters, and at least one digit.
TEST(SqlValueMark, EveryClass) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct {
    const char* expr;
    std::optional<std::int64_t> mark;
  } cases[] = {{"1700000000123", 1700000000123},
               {"1700000000123.9", 1700000000123},
               {"-2.7", -2},
               {"1e30", kMax},
               {"-1e30", kMin},
               {"' 1700000000123 '", 1700000000123},
               {"'+17'", 17},
               {"'-17'", -17},
               {"'1.7e12'", std::nullopt},
               {"'12a'", std::nullopt},
               {"''", std::nullopt},
               {"'-'", std::nullopt},
               {"'9223372036854775807'", kMax},
               {"'9223372036854775808'", std::nullopt},
               {"'-9223372036854775808'", kMin},
               {"null", std::nullopt},
               {"x'31'", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    OneValue v(c.expr);
    EXPECT_EQ(sql_value_mark(v.value()), c.mark);
  }
}

TEST(NumberText, TruncateClampsAndZeroesNan) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(truncate_to_i64(12.9), 12);
  EXPECT_EQ(truncate_to_i64(-12.9), -12);
  // This is 2^63, one above the int64 maximum, which a double cannot hold exactly. Casting it
  // would be undefined behaviour, so the limit has to be applied before the cast.
  EXPECT_EQ(truncate_to_i64(9223372036854775808.0), kMax);
  EXPECT_EQ(truncate_to_i64(-9223372036854775808.0), kMin);
  EXPECT_EQ(truncate_to_i64(std::numeric_limits<double>::infinity()), kMax);
  EXPECT_EQ(truncate_to_i64(std::numeric_limits<double>::quiet_NaN()), 0);
}

// The whole text must be a number: a trailing space, a hex prefix or a decimal comma gives no
// value. A number too small for a double, 1e-400, still counts and reads as 0.
TEST(NumberText, FloatTexts) {
  struct {
    const char* in;
    std::optional<double> v;
  } cases[] = {{"12", 12},    {"+12.5", 12.5}, {"-1e2", -100}, {".5", 0.5},     {"5.", 5},
               {"1E3", 1000}, {"", {}},        {"+", {}},      {"+-1", {}},     {"1 ", {}},
               {"0x10", {}},  {"nan(1)", {}},  {"e5", {}},     {"1e-400", 0.0}, {"12,5", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(parse_float_text(c.in), c.v);
  }
  EXPECT_TRUE(std::isinf(*parse_float_text("INFINITY")));
  // Kept out of the table because NaN never equals itself, so EXPECT_EQ could not pass.
  EXPECT_TRUE(std::isnan(*parse_float_text("NaN")));
}

// A half goes to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. The sign survives
// rounding to zero, so -0.4 gives "-0", and the signed form puts a plus even before a plain zero.
TEST(NumberText, RoundingTiesToEven) {
  struct {
    double v;
    const char* plain;
    const char* signed_;
  } cases[] = {{0.5, "0", "+0"},   {1.5, "2", "+2"},     {2.5, "2", "+2"},
               {-0.4, "-0", "-0"}, {-2.5, "-2", "-2"},   {0.0, "0", "+0"},
               {3.0, "3", "+3"},   {12.49, "12", "+12"}, {-7185.0, "-7185", "-7185"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(round0_text(c.v), c.plain);
    EXPECT_EQ(round0_signed_text(c.v), c.signed_);
  }
}

TEST(NumberText, MillisecondDifferencesNeverOverflow) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(ms_difference_seconds(1'700'000'012'000, 1'700'000'000'000), 12.0);
  EXPECT_EQ(ms_difference_seconds(0, 500), -0.5);
  // The difference is 2^64 - 1 milliseconds, about twice what int64 can hold, so subtracting the
  // integers directly would overflow.
  EXPECT_DOUBLE_EQ(ms_difference_seconds(kMax, kMin), 18446744073709551.615);
  EXPECT_DOUBLE_EQ(ms_difference_seconds(kMin, kMax), -18446744073709551.615);
}

}  // namespace
}  // namespace morvane
