/*
 * Turns the label raster, one value per pixel, into 32-bit pixels and the header that describes
 * them.
 */
#include "printing/label_bitmap.h"

namespace morvane {

LabelBitmap make_label_bitmap(const LabelImage& image) {
  LabelBitmap bmp;
  bmp.header.biSize = sizeof(platform::BitmapInfoHeader);
  bmp.header.biWidth = static_cast<std::int32_t>(image.width);
  bmp.header.biHeight = -static_cast<std::int32_t>(image.height);  // rows from the top
  bmp.header.biPlanes = 1;
  bmp.header.biBitCount = 32;
  bmp.header.biCompression = platform::kBiRgb;
  bmp.pixels.resize(image.pixels.size());
  // Only the value 1 becomes black; anything else, not just 0, comes out white.
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    bmp.pixels[i] = image.pixels[i] == 1 ? 0u : 0x00FFFFFFu;
  return bmp;
}

}  // namespace morvane
