// The label raster as the 32-bit top-down bitmap handed to StretchDIBits.
#pragma once

#include <cstdint>
#include <vector>

#include "label/label_image.h"
#include "platform/spooler.h"

namespace morvane {

struct LabelBitmap {
  platform::BitmapInfoHeader header{};
  std::vector<std::uint32_t> pixels;  // 0 black, 0x00FFFFFF white, rows without gaps
};

LabelBitmap make_label_bitmap(const LabelImage& image);

}  // namespace morvane
