#include "label/label_size.h"

#include <cmath>

namespace morvane::label {

bool label_size_in_range(double width_mm, double height_mm) {
  return std::isfinite(width_mm) && std::isfinite(height_mm) && width_mm > 0 &&
         height_mm > 0 && width_mm <= kMaxWidthMm && height_mm <= kMaxHeightMm;
}

std::optional<std::uint32_t> mm_to_dots(double mm) {
  // Checked before the conversion, so the integer cast cannot overflow.
  if (!(mm > 0) || !(mm <= kMaxHeightMm)) return std::nullopt;
  const double dots = std::round(mm / kMmPerInch * kDotsPerInch);
  return dots < 1 ? 1u : static_cast<std::uint32_t>(dots);
}

}  // namespace morvane::label
