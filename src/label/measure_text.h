// The ink box of one line of text: the rasteriser's whole-dot glyph boxes
// placed at the fractional pen positions, merged.
#pragma once

#include <string_view>

#include "label/label_font.h"

namespace morvane::label {

// In dots, from the pen's start on the baseline, x to the right, y upward.
// Four zeros: the line has no ink.
struct InkBox {
  float left = 0;    // leftmost inked column
  float width = 0;   // leftmost to rightmost inked column
  float top = 0;     // highest ink above the baseline
  float height = 0;  // lowest ink to highest

  bool operator==(const InkBox&) const = default;
};

// Uses glyph metrics only, no coverage: the fitting loops call it per size.
InkBox measure_text(const LabelFont& font, std::string_view text, float size);

}  // namespace morvane::label
