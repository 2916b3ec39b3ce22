// The label's layout on a canvas of whole dots: margins, the main text fitted
// into its box, the underline and the date line below it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "label/label_font.h"
#include "label/label_image.h"

namespace morvane::label {

// The bands from top to bottom: margin, main box, underline, date, margin.
struct LabelBands {
  std::int64_t margin = 0;
  float usable_width = 0;
  float usable_height = 0;
  float date = 0;       // 0 without a date line
  float underline = 0;  // 0 without an underline
  float main = 0;
};

LabelBands label_bands(std::uint32_t width_dots, std::uint32_t height_dots, bool underline_number,
                       bool has_extra_line);

// The largest size from `start` down in steps of 1 whose ink fits max_width x
// max_height; 8 when none above 8 does (8 itself is never measured).
float fit_text_size(const LabelFont& font, std::string_view text, float start, float max_width,
                    float max_height);

// Lays `text` (already trimmed, never empty) out with the given font.
LabelImage layout_label_with(const LabelFont& font, std::string_view text,
                             std::uint32_t width_dots, std::uint32_t height_dots,
                             bool underline_number, const std::optional<std::string>& extra_line);

// Gets the label font first; fails with its error text before allocating.
std::expected<LabelImage, std::string> layout_label(std::string_view text,
                                                    std::uint32_t width_dots,
                                                    std::uint32_t height_dots,
                                                    bool underline_number,
                                                    const std::optional<std::string>& extra_line);

}  // namespace morvane::label
