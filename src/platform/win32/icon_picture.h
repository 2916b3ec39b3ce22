// Between an HICON and the picture of platform/app_icon.h: the icon's colour
// and mask bitmaps read back as a picture, and an icon made from a picture.
// Private to the win32 backend (the app icon, the tray) and its tests.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/app_icon.h"

namespace morvane::platform::win32 {

// The program's icon group in its resources (IDI_APPLICATION's number).
inline constexpr int kAppIconGroup = 32512;

// GetIconInfo and GetDIBits of `icon`, whose bitmaps are `width` by `height`
// pixels, through the alpha rule of icon_rgba_from_bgra. None for an icon
// without a colour bitmap (monochrome) and for a read that does not give
// exactly `height` rows. The icon stays the caller's.
std::optional<RgbaPicture> picture_of_icon(HICON icon, int width, int height);

// An icon of the picture's size (CreateIconIndirect: a 32-bit top-down DIB
// section with the picture's alpha, and a mask that is transparent where the
// alpha is 0); null when the picture is empty or its bytes do not match its
// size. The caller destroys it.
HICON icon_from_picture(const RgbaPicture& picture);

}  // namespace morvane::platform::win32
