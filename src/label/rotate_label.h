// The turn of a vertical label's laid-out canvas into the label's own frame.
#pragma once

#include "label/label_image.h"

namespace morvane::label {

// 90 degrees counter-clockwise: dot (j, i) of `s` lands at (i, s.width - 1 - j),
// so the top edge becomes the left edge and the text reads from the bottom up.
LabelImage rotate_counter_clockwise(const LabelImage& s);

}  // namespace morvane::label
