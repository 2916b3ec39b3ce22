/*
 * Checks a date-time text in one pass from left to right and reports the first part that does not
 * fit. Reader holds the text and one position; check_rfc3339 asks it for the fields in the order
 * of the grammar, so each call relies on the ones before it having succeeded. The parsed numbers
 * are not returned: they serve only tests between fields, such as the day against its month.
 */
#include "updates/rfc3339.h"

namespace morvane {

namespace {

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  // Exactly `n` digits naming a value in [lo, hi].
  std::expected<int, std::string> number(std::size_t n, int lo, int hi, const char* what) {
    // The length is tested first, so the loop below can index without bounds tests.
    if (pos_ + n > s_.size()) return std::unexpected(std::string("unexpected end of input in the ") + what);
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      char c = s_[pos_ + i];
      if (c < '0' || c > '9') return std::unexpected(std::string("the ") + what + " must be " + std::to_string(n) + " digits");
      v = v * 10 + (c - '0');
    }
    pos_ += n;
    if (v < lo || v > hi) return std::unexpected(std::string("the ") + what + " is out of range");
    return v;
  }

  std::expected<void, std::string> expect(std::string_view one_of, const char* what) {
    if (pos_ >= s_.size() || one_of.find(s_[pos_]) == std::string_view::npos)
      return std::unexpected(std::string("expected ") + what);
    ++pos_;
    return {};
  }

  bool peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }
  bool at_digit() const { return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; }
  // Has no bounds test of its own: call it only after peek or at_digit has returned true.
  void skip() { ++pos_; }
  bool done() const { return pos_ == s_.size(); }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

// `month` must be 1 to 12, which the caller's range test ensures, or the table index is out of
// bounds. 1900 divides by 100 but not by 400, so its February has 28 days; 2000 gets 29.
int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Declares `var` in the enclosing scope, so each use there needs its own name. A failure returns
// from the calling function with the step's error text, whether the step yields an int or nothing.
#define TRY(var, expr)            \
  auto var = (expr);              \
  if (!var) return std::unexpected(var.error())

}  // namespace

std::expected<void, std::string> check_rfc3339(std::string_view text) {
  Reader r(text);
  TRY(year, r.number(4, 0, 9999, "year"));
  TRY(d1, r.expect("-", "'-' after the year"));
  TRY(month, r.number(2, 1, 12, "month"));
  TRY(d2, r.expect("-", "'-' after the month"));
  TRY(day, r.number(2, 1, 31, "day"));
  if (*day > days_in_month(*year, *month)) return std::unexpected("the day is out of range for the month");
  TRY(t, r.expect("Tt", "'T' between date and time"));
  TRY(hour, r.number(2, 0, 23, "hour"));
  TRY(c1, r.expect(":", "':' after the hour"));
  TRY(minute, r.number(2, 0, 59, "minute"));
  TRY(c2, r.expect(":", "':' after the minute"));
  TRY(second, r.number(2, 0, 60, "second"));
  if (*second == 60 && !(*hour == 23 && *minute == 59))
    return std::unexpected("a leap second is allowed only at 23:59");
  if (r.peek('.')) {
    r.skip();
    if (!r.at_digit()) return std::unexpected("expected digits after '.'");
    while (r.at_digit()) r.skip();
  }
  if (r.peek('Z') || r.peek('z')) {
    r.skip();
  } else {
    TRY(sign, r.expect("+-", "'Z' or a UTC offset"));
    TRY(oh, r.number(2, 0, 23, "offset hour"));
    TRY(c3, r.expect(":", "':' in the UTC offset"));
    TRY(om, r.number(2, 0, 59, "offset minute"));
  }
  if (!r.done()) return std::unexpected("unexpected trailing characters");
  return {};
}

}  // namespace morvane
