#include "wbdb/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace morvane {

namespace {

// A well-formed number too large or too small for a double: infinity when its
// decimal order is positive, zero otherwise, as a float parser rounds it.
double out_of_range_value(std::string_view s) {
  std::size_t e = s.find_first_of("eE");
  std::string_view mantissa = s.substr(0, e);
  long order = 0;
  bool seen_point = false;
  bool found = false;
  for (char c : mantissa) {
    if (c == '.') {
      seen_point = true;
    } else if (!found && c == '0') {
      if (seen_point) --order;
    } else {
      found = true;
      if (!seen_point) ++order;
    }
  }
  long exp = 0;
  if (e != std::string_view::npos) {
    std::string_view x = s.substr(e + 1);
    bool neg = !x.empty() && x.front() == '-';
    if (!x.empty() && (x.front() == '-' || x.front() == '+')) x.remove_prefix(1);
    for (char c : x) exp = std::min(exp * 10 + (c - '0'), 100000L);
    if (neg) exp = -exp;
  }
  return order + exp > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

}  // namespace

std::int64_t truncate_to_i64(double v) {
  if (std::isnan(v)) return 0;
  // 2^63 is exactly representable; everything at or above it clamps.
  constexpr double kLimit = 9223372036854775808.0;
  if (v >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (v <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

std::optional<double> parse_float_text(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // from_chars takes its own "-" and "nan(...)", which are not numbers here.
  if (s.empty() || s.front() == '-' || s.front() == '+' || s.find('(') != std::string_view::npos)
    return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (end != s.data() + s.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    v = out_of_range_value(s);
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

std::optional<std::int64_t> parse_i64_text(std::string_view s) {
  // from_chars takes a "-" but no "+"; one "+" before the digits is allowed.
  if (s.starts_with('+')) {
    s.remove_prefix(1);
    if (s.starts_with('-')) return std::nullopt;
  }
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string real_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);  // e.g. "-1.25e+02"
  std::string out;
  std::size_t i = 0;
  if (sci[0] == '-') {
    out += '-';
    i = 1;
  }
  std::size_t e = sci.find('e');
  std::string digits;
  for (std::size_t k = i; k < e; ++k)
    if (sci[k] != '.') digits += sci[k];
  int exp = std::stoi(sci.substr(e + 1));
  // The decimal point stands after `point` digits.
  long point = static_cast<long>(exp) + 1;
  long n = static_cast<long>(digits.size());
  if (digits == "0") {
    out += "0";
  } else if (point >= n) {
    out += digits + std::string(static_cast<std::size_t>(point - n), '0');
  } else if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string round0_text(double v) {
  // printf rounds the exact binary value, ties to even.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

std::string round0_signed_text(double v) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%+.0f", v);
  return buf;
}

double ms_difference_seconds(std::int64_t a, std::int64_t b) {
  std::int64_t diff = 0;
  if (!__builtin_sub_overflow(a, b, &diff)) return static_cast<double>(diff) / 1000.0;
  return (static_cast<double>(a) - static_cast<double>(b)) / 1000.0;
}

}  // namespace morvane
