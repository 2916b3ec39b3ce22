// The printers of platform/spooler.h on Win32: EnumPrintersW (level 4),
// OpenPrinterW and ClosePrinter, DocumentPropertiesW with the driver's
// DEVMODEW translated to and from our record. Built when the simulated
// spooler (platform/sim) is not.
#include <windows.h>
#include <winspool.h>

#include <optional>

#include "platform/spooler.h"
#include "platform/win32/devices/spooler_records.h"

namespace morvane::platform {

using win32::WideText;
using win32::WinDevMode;

bool enum_printers(std::uint32_t flags, const char16_t* name, std::uint32_t level,
                   std::uint8_t* buffer, std::uint32_t buffer_size, std::uint32_t* needed,
                   std::uint32_t* returned) {
  if (needed) *needed = 0;
  if (returned) *returned = 0;
  // Only level 4 has our record type; the others would fill the caller's
  // buffer with records it cannot read.
  if (level != 4) {
    SetLastError(ERROR_INVALID_LEVEL);
    return false;
  }
  WideText server(name);
  DWORD need = 0, count = 0;
  const BOOL ok = EnumPrintersW(flags, server.get(), level, buffer, buffer_size, &need, &count);
  if (needed) *needed = need;
  if (returned) *returned = ok ? count : 0;
  return ok != FALSE;
}

bool open_printer(const char16_t* name, PrinterHandle* out) {
  WideText printer(name);
  HANDLE h = nullptr;
  const BOOL ok = OpenPrinterW(printer.get(), &h, nullptr);
  if (out) *out = ok ? win32::our_handle(h) : nullptr;
  return ok != FALSE;
}

bool close_printer(PrinterHandle printer) { return ClosePrinter(win32::windows_handle(printer)) != FALSE; }

std::int32_t document_properties(PrinterHandle printer, const char16_t* device_name, DevMode* out,
                                 const DevMode* in, std::uint32_t mode) {
  HANDLE h = win32::windows_handle(printer);
  WideText device(device_name);
  const LONG size = DocumentPropertiesW(nullptr, h, device.get(), nullptr, nullptr, 0);
  if (mode == 0 || size < 0) return size;
  // The driver writes its whole record (public part and private bytes) into
  // a Windows buffer of the size it asked for, which is then translated.
  const bool writes = (mode & kDmOutBuffer) != 0 && out != nullptr;
  WinDevMode windows_out(static_cast<std::size_t>(size));
  std::optional<WinDevMode> windows_in;
  if ((mode & kDmInBuffer) != 0 && in != nullptr) windows_in = win32::to_windows_record(*in);
  const LONG result = DocumentPropertiesW(nullptr, h, device.get(), writes ? windows_out.get() : nullptr,
                                          windows_in ? windows_in->get() : nullptr, mode);
  if (writes && result == IDOK) win32::to_our_record(windows_out, out, static_cast<std::size_t>(size));
  return result;
}

}  // namespace morvane::platform
