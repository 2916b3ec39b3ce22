/*
 * Turns a text and a size in millimetres into a label raster. The size is checked first, then the
 * text is trimmed, the sides are converted to dots and the layout step draws the canvas. A
 * vertical label is laid out with its sides swapped and turned afterwards, so the layout code
 * needs no vertical case.
 */
#include "label/render_label.h"

#include <cmath>

#include "label/label_size.h"
#include "label/layout_label.h"
#include "label/rotate_label.h"
#include "text/white_space.h"

namespace morvane {

namespace {

// Refuses a size whose canvas would be absurd: a hand-edited settings file can
// hold any number, and the limits are those the settings page enforces.
std::expected<void, std::string> check_size(double width_mm, double height_mm) {
  // NaN compares false with everything, so the range tests below would let it through; it has to
  // be caught here.
  if (!std::isfinite(width_mm) || !std::isfinite(height_mm))
    return std::unexpected(std::string(label::kCheckSizeError));
  if (width_mm <= 0 || height_mm <= 0)
    return std::unexpected(std::string(label::kSizeNotPositiveError));
  if (width_mm > label::kMaxWidthMm || height_mm > label::kMaxHeightMm)
    return std::unexpected(std::string(label::kCheckSizeError));
  return {};
}

}  // namespace

std::expected<LabelImage, std::string> render_label(std::string_view text, double width_mm,
                                                    double height_mm, bool vertical,
                                                    bool underline_number,
                                                    const std::optional<std::string>& extra_line) {
  if (auto ok = check_size(width_mm, height_mm); !ok) return std::unexpected(ok.error());
  std::string_view main_text = trim_white_space(text);
  if (main_text.empty()) main_text = "?";
  const std::uint32_t wd = *label::mm_to_dots(width_mm);
  const std::uint32_t hd = *label::mm_to_dots(height_mm);
  if (!vertical) return label::layout_label(main_text, wd, hd, underline_number, extra_line);
  // With wd 400 and hd 240 the canvas is 240 by 400, and the turn brings it back to 400 by 240.
  auto laid_out = label::layout_label(main_text, hd, wd, underline_number, extra_line);
  if (!laid_out) return std::unexpected(laid_out.error());
  return label::rotate_counter_clockwise(*laid_out);
}

}  // namespace morvane
