// platform/app_icon.h on posix: the image of the compiled-in .ico for the
// large-icon size of 96 dpi, decoded with libpng's simplified reader. The
// .ico's images are PNG files (scripts/make-icon); an image stored as a
// bitmap gives no picture.
#include "platform/app_icon.h"

#include <png.h>

#include <string_view>

#include "platform/posix/program_icon.h"

namespace morvane::platform {

namespace {

constexpr int kLargeIcon = 32;

unsigned u16(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
std::uint32_t u32(std::string_view b, std::size_t at) { return u16(b, at) | std::uint32_t{u16(b, at + 2)} << 16; }

// The image for `size` px out of an .ico (ICONDIR, then ICONDIRENTRY of 16
// bytes each; a width byte of 0 means 256): the exact size, else the nearest
// larger one, else the largest. Empty when the file holds no image.
std::string_view image_for(std::string_view ico, int size) {
  if (ico.size() < 6 || u16(ico, 0) != 0 || u16(ico, 2) != 1) return {};
  const std::size_t count = u16(ico, 4);
  std::string_view best;
  int best_size = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + i * 16;
    if (entry + 16 > ico.size()) return {};
    const int w = static_cast<unsigned char>(ico[entry]) == 0 ? 256 : static_cast<unsigned char>(ico[entry]);
    const std::uint32_t length = u32(ico, entry + 8), offset = u32(ico, entry + 12);
    if (offset > ico.size() || length > ico.size() - offset) return {};
    const bool better = best.empty() || (best_size < size ? w > best_size : (w >= size && w < best_size));
    if (better) {
      best = ico.substr(offset, length);
      best_size = w;
    }
  }
  return best;
}

}  // namespace

std::optional<RgbaPicture> load_app_icon() {
  const std::string_view png_file = image_for(posix::program_icon_file(), kLargeIcon);
  if (png_file.empty()) return std::nullopt;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, png_file.data(), png_file.size())) return std::nullopt;
  png.format = PNG_FORMAT_RGBA;
  RgbaPicture picture{static_cast<int>(png.width), static_cast<int>(png.height), {}};
  picture.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, picture.rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  return picture;
}

}  // namespace morvane::platform
