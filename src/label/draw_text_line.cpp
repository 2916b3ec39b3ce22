/*
 * Centres a line of text and stamps its glyphs as black dots. draw_text_line derives the pen start
 * and baseline from measure_text's ink box, then rasterises each character and hands it to
 * stamp_glyph with a rounded corner. Dots are only set, so overlapping glyphs merge.
 */
#include "label/draw_text_line.h"

#include <algorithm>
#include <cstdint>

#include "label/checked_round.h"
#include "label/measure_text.h"
#include "text/utf8.h"

namespace morvane::label {

namespace {

constexpr std::uint8_t kInkThreshold = 128;

}  // namespace

// The glyph is clipped to the canvas once, so each row is one plain loop.
void stamp_glyph(LabelImage& canvas, const GlyphBitmap& glyph, std::int64_t gx, std::int64_t gy) {
  const auto w = static_cast<std::int64_t>(glyph.metrics.width);
  const auto h = static_cast<std::int64_t>(glyph.metrics.height);
  const auto cw = static_cast<std::int64_t>(canvas.width);
  const auto ch = static_cast<std::int64_t>(canvas.height);
  if (glyph.coverage.size() < static_cast<std::size_t>(w * h)) return;
  // A 20-dot glyph at gx = -5 starts at column 5; at gx = 390 on a 400-dot canvas it ends before
  // column 10. Wholly outside, the range is empty.
  const std::int64_t c0 = std::max<std::int64_t>(0, -gx), c1 = std::min(w, cw - gx);
  const std::int64_t r0 = std::max<std::int64_t>(0, -gy), r1 = std::min(h, ch - gy);
  for (std::int64_t r = r0; r < r1; ++r) {
    const std::uint8_t* coverage = glyph.coverage.data() + r * w;
    std::uint8_t* row = canvas.pixels.data() + (gy + r) * cw;
    for (std::int64_t c = c0; c < c1; ++c)
      if (coverage[c] >= kInkThreshold) row[gx + c] = 1;
  }
}

LineExtent draw_text_line(LabelImage& canvas, const LabelFont& font, std::string_view text,
                          float size, float box_top, float box_height) {
  const InkBox ink = measure_text(font, text, size);
  // Subtracting ink.left centres the ink, not the pen: canvas 400, ink 100 wide, left 2 gives 148,
  // and the ink starts at 150.
  const float sx = (static_cast<float>(canvas.width) - ink.width) * 0.5f - ink.left;
  const float by = (box_height - ink.height) * 0.5f + box_top + ink.top;
  const auto lease = font.face();
  FontFace& face = *lease;
  // A refused size draws nothing, yet the measured extent is still returned.
  if (face.set_size(size)) {
    float pen = 0;
    for (char32_t c : utf8_decode_lossy(text)) {
      const GlyphBitmap glyph = face.rasterise(face.glyph_index(c));
      const GlyphMetrics& m = glyph.metrics;
      // The pen stays fractional and only the corner is rounded, so rounding errors do not add up
      // along the line.
      const std::int64_t gx = nearest_int(sx + pen + static_cast<float>(m.xmin));
      const std::int64_t gy = nearest_int(by - static_cast<float>(m.ymin + m.height));
      stamp_glyph(canvas, glyph, gx, gy);
      pen += m.advance;
    }
  }
  return {sx + ink.left, ink.width, by - ink.top + ink.height};
}

}  // namespace morvane::label
