// A label as a PNG file: 8-bit greyscale, black dots 0 and white dots 255,
// filter Sub on every row, one IDAT made at zlib's fast level, no other chunks.
#pragma once

#include <string>

#include "label/label_image.h"

namespace morvane::label {

std::string encode_png(const LabelImage& image);

}  // namespace morvane::label
