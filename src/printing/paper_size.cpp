/*
 * Converts label sizes for the driver's record and compares the driver's page with the label,
 * naming both sizes in the refusal text when they differ.
 */
#include "printing/paper_size.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace morvane {

std::int16_t paper_tenths(double mm) {
  const double t = std::round(mm * 10.0);
  // Tested before the range checks, which a NaN would slip past into an undefined cast. 58.5 mm
  // gives 585; 4000 mm gives 40000 and is held to 32767.
  if (std::isnan(t)) return 0;
  if (t <= -32768.0) return -32768;
  if (t >= 32767.0) return 32767;
  return static_cast<std::int16_t>(t);
}

std::string shortest_decimal(double value) {
  // Fixed notation runs past 300 characters for very large or very small doubles, hence the 400
  // bytes.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return "?";
  return std::string(buf, end);
}

namespace {

std::string one_decimal(double value) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.1f", value);
  return buf;
}

}  // namespace

// For a 58×40 label a page of 59×39 passes, while 59.2×40 gives the text.
std::optional<std::string> page_mismatch(double width, double height, double page_width,
                                         double page_height) {
  // Written so that a NaN anywhere counts as a mismatch.
  if (std::fabs(page_width - width) <= 1.0 && std::fabs(page_height - height) <= 1.0)
    return std::nullopt;
  return "Драйвер принтера не применил размер " + shortest_decimal(width) + "×" +
         shortest_decimal(height) + " мм (фактически " + one_decimal(page_width) + "×" +
         one_decimal(page_height) +
         " мм). Установите официальный драйвер принтера и повторите печать.";
}

}  // namespace morvane
