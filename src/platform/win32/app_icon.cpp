// platform/app_icon.h on Win32: LoadImageW of the icon group 32512 from the
// program's own module, read back through win32/icon_picture.h.
#include "platform/app_icon.h"

#include <windows.h>

#include "platform/win32/icon_picture.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform {

namespace {

int metric_or_32(int index) {
  const int v = GetSystemMetrics(index);
  return v < 1 ? 32 : v;
}

}  // namespace

std::optional<RgbaPicture> load_app_icon() {
  const int width = metric_or_32(SM_CXICON);
  const int height = metric_or_32(SM_CYICON);
  HMODULE self = GetModuleHandleW(nullptr);
  if (!self) return std::nullopt;
  win32::UniqueIcon icon(static_cast<HICON>(
      LoadImageW(self, MAKEINTRESOURCEW(win32::kAppIconGroup), IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
  if (!icon) return std::nullopt;
  return win32::picture_of_icon(icon.get(), width, height);
}

}  // namespace morvane::platform
