// Number texts of the WB lookup: reading numbers the WB application stored in
// whatever form, and writing the rounded figures of the decision texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// Truncates toward zero; values beyond the range clamp to its ends, NaN is 0.
std::int64_t truncate_to_i64(double v);

// A decimal floating-point number: optional sign, digits with optional
// fraction and exponent, or the words inf, infinity, nan (any case). The
// whole text must be the number.
std::optional<double> parse_float_text(std::string_view s);

// A signed decimal integer: one optional "+" or "-", then digits only; none
// on anything else or on overflow.
std::optional<std::int64_t> parse_i64_text(std::string_view s);

// The shortest decimal text that reads back as `v`, positional (no exponent),
// without a fraction when whole: 12.0 -> "12", 1.5 -> "1.5", 1e21 -> "1" + 21 zeros.
std::string real_text(double v);

// `v` rounded to a whole number, ties to even, "-" for negatives (-0.4 -> "-0").
std::string round0_text(double v);
// The same, always with a sign ("+0" for zero).
std::string round0_signed_text(double v);

// (a - b) / 1000 in seconds. The marks come from an outside file: when the
// integer difference would overflow it is taken in floating point instead.
double ms_difference_seconds(std::int64_t a, std::int64_t b);

}  // namespace morvane
