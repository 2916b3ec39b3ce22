// Label sizes: the accepted range in millimetres and the conversion to dots.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morvane::label {

inline constexpr double kDotsPerInch = 203.0;
inline constexpr double kMmPerInch = 25.4;
inline constexpr double kMaxWidthMm = 200.0;
inline constexpr double kMaxHeightMm = 300.0;

inline constexpr std::string_view kSizeNotPositiveError = "Размер этикетки должен быть больше нуля";
inline constexpr std::string_view kCheckSizeError = "Проверьте размер этикетки";

// Both finite, greater than 0, width at most 200 and height at most 300 mm.
bool label_size_in_range(double width_mm, double height_mm);

// nearest(mm / 25.4 * 203), at least 1; none for a size outside 0 < mm <= 300.
std::optional<std::uint32_t> mm_to_dots(double mm);

}  // namespace morvane::label
