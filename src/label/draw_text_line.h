// Draws one line of label text, centred on the canvas width and in its box.
#pragma once

#include <string_view>

#include <cstdint>

#include "label/font_face.h"
#include "label/label_font.h"
#include "label/label_image.h"

namespace morvane::label {

// Where the drawn ink landed, in dots from the canvas's top-left corner.
struct LineExtent {
  float left = 0;
  float width = 0;
  float bottom = 0;

  bool operator==(const LineExtent&) const = default;
};

// Coverage of 128 or more makes a dot black; dots are only ever set, and
// those outside the canvas are dropped.
LineExtent draw_text_line(LabelImage& canvas, const LabelFont& font, std::string_view text,
                          float size, float box_top, float box_height);

// Sets the canvas dots under the glyph's coverage of 128 or more, with the
// bitmap's top-left corner at (gx, gy); dots outside the canvas are dropped.
void stamp_glyph(LabelImage& canvas, const GlyphBitmap& glyph, std::int64_t gx, std::int64_t gy);

}  // namespace morvane::label
