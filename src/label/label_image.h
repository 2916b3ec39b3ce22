// The rendered label: one byte per dot (1 black, 0 white), row by row from the
// top, dot (x, y) at y * width + x, at 203 dpi. For a vertical label the raster
// is already turned and `width` is still the label's width in dots.
#pragma once

#include <cstdint>
#include <vector>

namespace morvane {

struct LabelImage {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const LabelImage&) const = default;
};

}  // namespace morvane
