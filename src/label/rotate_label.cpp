/*
 * Copies a raster's black dots into a white one with swapped sides.
 */
#include "label/rotate_label.h"

namespace morvane::label {

LabelImage rotate_counter_clockwise(const LabelImage& s) {
  const std::size_t sw = s.width;
  const std::size_t sh = s.height;
  LabelImage r;
  r.width = s.height;
  r.height = s.width;
  r.pixels.assign(sw * sh, 0);
  // In a 3 by 2 source, dot (2, 0) goes to index 0.
  for (std::size_t i = 0; i < sh; ++i)
    for (std::size_t j = 0; j < sw; ++j)
      if (s.pixels[i * sw + j]) r.pixels[(sw - 1 - j) * sh + i] = 1;
  return r;
}

}  // namespace morvane::label
