// The program's own icon as a picture: what a window that names no icon of
// its own shows, and what the tray shows.
//
// Win32: the icon group 32512 of the program file (GetModuleHandleW(nullptr)),
// loaded with LoadImageW at the system's large-icon size (SM_CXICON by
// SM_CYICON; the system picks the group's best image, the 32-px one at
// 96 dpi, and a program without DPI settings in its manifest always sees
// 96 dpi), its colour and mask bitmaps read back with GetDIBits.
// posix: a program file has no resource section, so the same .ico is
// compiled into the backend and its image for 32 px decoded (libpng).
//
// Any failure gives no picture, silently: a program without the resource
// starts as well, with no default window icon and a tray icon without one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace morvane::platform {

// 8 bits per channel, red, green, blue, alpha; rows from top to bottom.
struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  bool operator==(const RgbaPicture&) const = default;
};

// The icon group 32512 of the running program, at the system's large-icon
// size (a metric below 1 counts as 32).
std::optional<RgbaPicture> load_app_icon();

// The last steps from an icon's bitmaps to the picture, the same for every
// backend. `colour` is the colour bitmap as 32-bit pixels in blue, green,
// red, alpha order. When every alpha is 0 the bitmap has no alpha channel:
// `read_mask` gives the mask bitmap read the same way (none: it could not be
// read, and so there is no picture), and each pixel that both hold becomes
// opaque where the mask's first byte is 0 and transparent elsewhere. Any
// non-zero alpha keeps every alpha as it is. Then red and blue change
// places.
using MaskReader = std::function<std::optional<std::vector<std::uint8_t>>()>;
std::optional<std::vector<std::uint8_t>> icon_rgba_from_bgra(std::vector<std::uint8_t> colour,
                                                             const MaskReader& read_mask);

}  // namespace morvane::platform
