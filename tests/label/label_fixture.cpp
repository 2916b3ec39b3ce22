/*
 * Reads the two Liberation fonts from disk for the label tests and measures the black dots of a
 * rendered label. Each font is parsed on first use and then shared by reference for the rest of
 * the process.
 */
#include "label/label_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace morvane::testing {

// A file that cannot be opened gives an empty string and no exception.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

namespace {
label::LabelFont parse_or_throw(const std::string& file) {
  const std::string path = std::string(kLiberationDir) + file;
  auto font = label::LabelFont::parse(read_bytes(path), path);
  if (!font) throw std::runtime_error("cannot parse " + path);
  return *font;
}
}  // namespace

const label::LabelFont& bold_font() {
  // A local static is set up once even when several threads arrive together; if parsing throws,
  // the next call tries again.
  static const label::LabelFont font = parse_or_throw("LiberationSans-Bold.ttf");
  return font;
}

const label::LabelFont& regular_font() {
  static const label::LabelFont font = parse_or_throw("LiberationSans-Regular.ttf");
  return font;
}

InkBounds ink_bounds(const LabelImage& image, std::int64_t row_from, std::int64_t row_to) {
  InkBounds b;
  const auto w = static_cast<std::int64_t>(image.width);
  const std::int64_t to = std::min(row_to, static_cast<std::int64_t>(image.height));
  for (std::int64_t y = std::max<std::int64_t>(0, row_from); y < to; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      if (!image.pixels[static_cast<std::size_t>(y * w + x)]) continue;
      // The first dot sets all four edges; starting from zeros, left and top could never rise
      // above 0. Dots at (7,4) and then (3,5) give left 3, top 4, right 7, bottom 5.
      if (!b.any) b = {true, x, y, x, y};
      b.left = std::min(b.left, x), b.right = std::max(b.right, x);
      b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
    }
  return b;
}

std::size_t black_count(const LabelImage& image) {
  return static_cast<std::size_t>(std::count(image.pixels.begin(), image.pixels.end(), 1));
}

}  // namespace morvane::testing
