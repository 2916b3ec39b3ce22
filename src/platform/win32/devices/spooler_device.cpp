// The printer device contexts of platform/spooler.h on Win32: CreateDCW with
// the "WINSPOOL" driver, GetDeviceCaps, StartDocW, StartPage, EndPage,
// EndDoc, AbortDoc, SetStretchBltMode, StretchDIBits and DeleteDC (wingdi.h).
// Built when the simulated spooler (platform/sim) is not.
#include <windows.h>

#include "platform/spooler.h"
#include "platform/win32/devices/spooler_records.h"

namespace morvane::platform {

using win32::our_dc;
using win32::WideText;
using win32::windows_dc;

DeviceContext create_dc(const char16_t* driver, const char16_t* device, const char16_t* output,
                        const DevMode* init) {
  WideText driver_name(driver), device_name(device), output_name(output);
  if (!init) return our_dc(CreateDCW(driver_name.get(), device_name.get(), output_name.get(), nullptr));
  win32::WinDevMode record = win32::to_windows_record(*init);
  return our_dc(CreateDCW(driver_name.get(), device_name.get(), output_name.get(), record.get()));
}

bool delete_dc(DeviceContext dc) { return DeleteDC(windows_dc(dc)) != FALSE; }

int get_device_caps(DeviceContext dc, int index) { return GetDeviceCaps(windows_dc(dc), index); }

int start_doc(DeviceContext dc, const DocInfo* info) {
  if (!info) return StartDocW(windows_dc(dc), nullptr);
  WideText name(info->lpszDocName), output(info->lpszOutput), datatype(info->lpszDatatype);
  const DOCINFOW doc = win32::to_windows_doc_info(*info, name, output, datatype);
  return StartDocW(windows_dc(dc), &doc);
}

int start_page(DeviceContext dc) { return StartPage(windows_dc(dc)); }
int end_page(DeviceContext dc) { return EndPage(windows_dc(dc)); }
int end_doc(DeviceContext dc) { return EndDoc(windows_dc(dc)); }
int abort_doc(DeviceContext dc) { return AbortDoc(windows_dc(dc)); }

int set_stretch_blt_mode(DeviceContext dc, int mode) { return SetStretchBltMode(windows_dc(dc), mode); }

int stretch_dib_bits(DeviceContext dc, int x_dest, int y_dest, int dest_width, int dest_height,
                     int x_src, int y_src, int src_width, int src_height, const void* bits,
                     const BitmapInfoHeader* info, unsigned usage, std::uint32_t rop) {
  // Our header has no colour table after it, which GDI would read for
  // fewer bits per pixel or a palette of used colours.
  if (!info || info->biBitCount != 32 || info->biCompression != kBiRgb || info->biClrUsed != 0) return 0;
  BITMAPINFO bitmap{};
  bitmap.bmiHeader = win32::to_windows_header(*info);
  return StretchDIBits(windows_dc(dc), x_dest, y_dest, dest_width, dest_height, x_src, y_src, src_width,
                       src_height, bits, &bitmap, usage, rop);
}

}  // namespace morvane::platform
