// win32/icon_picture.h: GetIconInfo, GetDIBits, CreateDIBSection, CreateBitmap
// and CreateIconIndirect.
#include "platform/win32/icon_picture.h"

#include "platform/win32/unique_handle.h"

#include <cstring>
#include <utility>
#include <vector>

namespace morvane::platform::win32 {

namespace {

// GetIconInfo hands over both bitmaps: they are deleted on every path.
class IconBitmaps {
 public:
  explicit IconBitmaps(HICON icon) : ok_(GetIconInfo(icon, &info_) != FALSE) {}
  ~IconBitmaps() {
    if (!ok_) return;
    if (info_.hbmColor) DeleteObject(info_.hbmColor);
    if (info_.hbmMask) DeleteObject(info_.hbmMask);
  }
  // A copy would hold the same two handles, and the second destructor would delete them again.
  IconBitmaps(const IconBitmaps&) = delete;
  IconBitmaps& operator=(const IconBitmaps&) = delete;

  bool ok() const { return ok_; }
  HBITMAP colour() const { return info_.hbmColor; }
  HBITMAP mask() const { return info_.hbmMask; }

 private:
  // Must stay declared before ok_: members initialise in declaration order, so the other way round
  // the {} would wipe the handles GetIconInfo had just stored.
  ICONINFO info_{};
  bool ok_;
};

// At 32 bits a row needs no padding and BI_RGB no colour table, so the pixels are exactly width *
// height * 4 bytes.
BITMAPINFO top_down_32(int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // negative: the first row is the top one
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

// The bitmap as width x height pixels of blue, green, red, alpha.
std::optional<std::vector<std::uint8_t>> read_bgra(HBITMAP bitmap, int width, int height) {
  if (!bitmap) return std::nullopt;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  BITMAPINFO bi = top_down_32(width, height);
  HDC screen = GetDC(nullptr);
  if (!screen) return std::nullopt;
  // Converts to 32 bits whatever the bitmap's own depth, so the same call reads the colour bitmap
  // and the one-bit mask.
  const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), bits.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != height) return std::nullopt;
  return bits;
}

}  // namespace

std::optional<RgbaPicture> picture_of_icon(HICON icon, int width, int height) {
  // Sizes below 1 stop here, before read_bgra casts them to unsigned for its buffer size.
  if (!icon || width < 1 || height < 1) return std::nullopt;
  IconBitmaps bitmaps(icon);
  if (!bitmaps.ok() || !bitmaps.colour()) return std::nullopt;  // a monochrome icon has its mask only
  auto colour = read_bgra(bitmaps.colour(), width, height);
  if (!colour) return std::nullopt;
  // The mask is read only when the callback is called; it borrows `bitmaps`, which lives until
  // this function returns.
  auto rgba = icon_rgba_from_bgra(std::move(*colour), [&] { return read_bgra(bitmaps.mask(), width, height); });
  if (!rgba) return std::nullopt;
  return RgbaPicture{width, height, std::move(*rgba)};
}

HICON icon_from_picture(const RgbaPicture& picture) {
  const int w = picture.width, h = picture.height;
  if (w < 1 || h < 1 || picture.rgba.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)
    return nullptr;
  BITMAPINFO bi = top_down_32(w, h);
  void* bits = nullptr;
  // The pixel memory behind `bits` belongs to the section and goes with `colour`.
  UniqueGdi<HBITMAP> colour(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!colour) return nullptr;
  auto* bgra = static_cast<std::uint8_t*>(bits);
  std::memcpy(bgra, picture.rgba.data(), picture.rgba.size());
  // Red and blue change places, green and alpha stay: 10, 20, 30, 255 becomes 30, 20, 10, 255.
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
  // The mask's rows are whole 16-bit words; a set bit shows the background.
  const int stride = (w + 15) / 16 * 2;
  // All zero means opaque everywhere. A width of 17 gives a stride of (17 + 15) / 16 * 2 = 4
  // bytes.
  std::vector<std::uint8_t> mask_bits(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h), 0);
  // The leftmost pixel is the high bit of its byte: x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of the
  // row.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (picture.rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] == 0)
        mask_bits[static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  UniqueGdi<HBITMAP> mask(CreateBitmap(w, h, 1, 1, mask_bits.data()));
  if (!mask) return nullptr;
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask.get();
  info.hbmColor = colour.get();
  return CreateIconIndirect(&info);  // copies both bitmaps
}

}  // namespace morvane::platform::win32
