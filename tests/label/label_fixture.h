// Shared helpers of the label tests: the Liberation fonts parsed directly,
// and small views of a raster.
#pragma once

#include <cstdint>
#include <string>

#include "label/label_font.h"
#include "label/label_image.h"

namespace morvane::testing {

inline constexpr const char* kLiberationDir = "/usr/share/fonts/truetype/liberation/";

// Liberation Sans Bold / Regular (metric twins of Arial), parsed once.
const label::LabelFont& bold_font();
const label::LabelFont& regular_font();
std::string read_bytes(const std::string& path);

struct InkBounds {
  bool any = false;
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;  // inclusive
};
// The bounding box of the black dots within rows [row_from, row_to).
InkBounds ink_bounds(const LabelImage& image, std::int64_t row_from = 0,
                     std::int64_t row_to = INT64_MAX);
std::size_t black_count(const LabelImage& image);

}  // namespace morvane::testing
