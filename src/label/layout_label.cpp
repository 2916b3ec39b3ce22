#include "label/layout_label.h"

#include <algorithm>
#include <cmath>

#include "label/checked_round.h"
#include "label/draw_text_line.h"
#include "label/measure_text.h"

namespace morvane::label {

namespace {

constexpr float kMarginFactor = 0.06f;
constexpr std::int64_t kMinMargin = 6;
constexpr float kDateFactor = 0.19f, kDateMin = 18, kDateMax = 42;
constexpr float kUnderlineFactor = 0.07f, kUnderlineMin = 5, kUnderlineMax = 14;
constexpr float kMinMainBox = 12;
constexpr float kMinTextSize = 8;
constexpr float kUnderlineOffset = 0.35f;
constexpr float kUnderlineRowsPer = 120;
constexpr std::int64_t kUnderlineMaxRows = 4;
constexpr float kDateSizeFactor = 0.72f;
constexpr float kDateHeightFactor = 0.8f;

// Rows [y0, y1) and columns [x0, x1) of the bar under the main text's ink.
void draw_underline(LabelImage& canvas, const LineExtent& ink, const LabelBands& bands) {
  const auto w = static_cast<std::int64_t>(canvas.width);
  const auto h = static_cast<std::int64_t>(canvas.height);
  const float hf = static_cast<float>(canvas.height);
  const std::int64_t y0 = std::min(h - 1, std::max<std::int64_t>(0, nearest_int(
      ink.bottom + kUnderlineOffset * bands.underline)));
  const std::int64_t t = std::clamp<std::int64_t>(nearest_int(hf / kUnderlineRowsPer), 1,
                                                  kUnderlineMaxRows);
  const std::int64_t y1 = std::min(h, y0 + t);
  const std::int64_t x0 = std::max<std::int64_t>(0, std::max(floor_int(ink.left), bands.margin));
  const std::int64_t x1 =
      std::max<std::int64_t>(0, std::min(ceil_int(ink.left + ink.width), w - bands.margin));
  for (std::int64_t y = y0; y < y1; ++y)
    for (std::int64_t x = x0; x < x1; ++x) canvas.pixels[static_cast<std::size_t>(y * w + x)] = 1;
}

// How many of the sizes s - 1, s - 2, ... are sure not to fit either, given
// the ink at s. The ink box of an unhinted line scales in proportion to the
// size, apart from the whole-dot rounding of each glyph box (under a dot per
// side) and the 1/64 quantisation of the size; the slack below covers both
// generously. Skipping those sizes leaves the fitted size exactly as a step-
// by-step search finds it, without measuring a tall label two thousand times.
std::int64_t sizes_that_cannot_fit(const InkBox& ink, float s, float max_width, float max_height) {
  constexpr double kSlackDots = 3.0, kSlackRatio = 0.995;
  // The largest size at which a dimension `dim` measured at s may still fit `limit`.
  const auto largest_fitting = [&](float dim, float limit) {
    const double lower = static_cast<double>(dim) - kSlackDots;
    if (lower <= 0) return static_cast<double>(s);
    return (static_cast<double>(limit) + kSlackDots) * s / (lower * kSlackRatio);
  };
  const double candidate = std::min(largest_fitting(ink.width, max_width),
                                    largest_fitting(ink.height, max_height));
  const double gap = static_cast<double>(s) - candidate;
  // One step less than the bound allows, against rounding in this arithmetic.
  if (!(gap > 2.0)) return 0;
  return static_cast<std::int64_t>(std::min(std::ceil(gap) - 2.0, static_cast<double>(kCoordinateLimit)));
}

}  // namespace

LabelBands label_bands(std::uint32_t width_dots, std::uint32_t height_dots, bool underline_number,
                       bool has_extra_line) {
  const auto w = static_cast<float>(width_dots);
  const auto h = static_cast<float>(height_dots);
  LabelBands b;
  b.margin = std::max(kMinMargin, trunc_int(kMarginFactor * w));
  const auto m2 = static_cast<float>(2 * b.margin);
  b.usable_height = h - m2;
  b.usable_width = w - m2;
  if (has_extra_line) b.date = std::clamp(kDateFactor * b.usable_height, kDateMin, kDateMax);
  if (underline_number)
    b.underline = std::clamp(kUnderlineFactor * b.usable_height, kUnderlineMin, kUnderlineMax);
  b.main = std::max(b.usable_height - b.date - b.underline, kMinMainBox);
  return b;
}

float fit_text_size(const LabelFont& font, std::string_view text, float start, float max_width,
                    float max_height) {
  for (float s = start; s > kMinTextSize;) {
    const InkBox ink = measure_text(font, text, s);
    if (ink.width <= max_width && ink.height <= max_height) return s;
    s -= static_cast<float>(sizes_that_cannot_fit(ink, s, max_width, max_height) + 1);
  }
  return kMinTextSize;
}

LabelImage layout_label_with(const LabelFont& font, std::string_view text,
                             std::uint32_t width_dots, std::uint32_t height_dots,
                             bool underline_number, const std::optional<std::string>& extra_line) {
  LabelImage canvas;
  canvas.width = width_dots;
  canvas.height = height_dots;
  canvas.pixels.assign(static_cast<std::size_t>(width_dots) * height_dots, 0);
  const LabelBands b = label_bands(width_dots, height_dots, underline_number, extra_line.has_value());
  const auto top = static_cast<float>(b.margin);

  const float s = fit_text_size(font, text, b.main, b.usable_width, b.main);
  const LineExtent main_ink = draw_text_line(canvas, font, text, s, top, b.main);
  if (underline_number) draw_underline(canvas, main_ink, b);
  if (extra_line) {
    const float e = fit_text_size(font, *extra_line, kDateSizeFactor * b.date, b.usable_width,
                                  kDateHeightFactor * b.date);
    draw_text_line(canvas, font, *extra_line, e, top + b.main + b.underline, b.date);
  }
  return canvas;
}

std::expected<LabelImage, std::string> layout_label(std::string_view text,
                                                    std::uint32_t width_dots,
                                                    std::uint32_t height_dots,
                                                    bool underline_number,
                                                    const std::optional<std::string>& extra_line) {
  auto font = label_font();
  if (!font) return std::unexpected(font.error());
  return layout_label_with(**font, text, width_dots, height_dots, underline_number, extra_line);
}

}  // namespace morvane::label
