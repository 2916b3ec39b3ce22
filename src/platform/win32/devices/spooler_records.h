// The records of platform/spooler.h translated to and from those of
// winspool.h and wingdi.h (DEVMODEW, DOCINFOW, BITMAPINFOHEADER), the texts
// copied for the wide calls, and our handles as the Win32 ones. Private to the
// Win32 spooler.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/spooler.h"

namespace morvane::platform::win32 {

// A zero-terminated UTF-16 text of the contract as a wide call takes it (the
// calls want LPWSTR, not const); a null text stays null.
class WideText {
 public:
  explicit WideText(const char16_t* text);
  LPWSTR get() { return text_ ? text_->data() : nullptr; }

 private:
  std::optional<std::wstring> text_;
};

// A driver record as Windows holds it: the public DEVMODEW and the driver's
// private bytes after it, in 8-byte-aligned storage of the record's length.
class WinDevMode {
 public:
  explicit WinDevMode(std::size_t length);
  DEVMODEW* get() { return reinterpret_cast<DEVMODEW*>(storage_.data()); }
  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(storage_.data()); }
  std::size_t length() const { return length_; }

 private:
  std::vector<std::uint64_t> storage_;
  std::size_t length_;
};

// The length of a whole record: its public part and the private bytes.
std::size_t devmode_length(const DevMode& record);

// Our record (public part and private bytes) as a Windows one, and back:
// the public fields one by one, the private bytes as they are. `length` is
// the size the driver asked for (DocumentPropertiesW mode 0).
WinDevMode to_windows_record(const DevMode& record);
void to_our_record(WinDevMode& windows, DevMode* out, std::size_t length);

DOCINFOW to_windows_doc_info(const DocInfo& info, WideText& name, WideText& output, WideText& datatype);
BITMAPINFOHEADER to_windows_header(const BitmapInfoHeader& header);

// Our handles are the Win32 ones themselves, never dereferenced on our side.
inline HANDLE windows_handle(PrinterHandle printer) { return static_cast<HANDLE>(printer); }
inline PrinterHandle our_handle(HANDLE printer) { return static_cast<PrinterHandle>(printer); }
inline HDC windows_dc(DeviceContext dc) { return static_cast<HDC>(static_cast<void*>(dc)); }
inline DeviceContext our_dc(HDC dc) { return static_cast<DeviceContext>(static_cast<void*>(dc)); }

}  // namespace morvane::platform::win32
