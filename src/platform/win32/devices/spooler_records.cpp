// The print spooler's records on Win32 (platform/spooler.h): DEVMODEW,
// DOCINFOW, BITMAPINFOHEADER and PRINTER_INFO_4W of winspool.h and wingdi.h,
// field by field, and the contract's constants checked against the headers.
#include "platform/win32/devices/spooler_records.h"

#include <winspool.h>

#include <algorithm>
#include <cstring>

namespace morvane::platform::win32 {

// --- the contract's numbers are the headers' ------------------------------

static_assert(kPrinterEnumLocal == PRINTER_ENUM_LOCAL);
static_assert(kPrinterEnumConnections == PRINTER_ENUM_CONNECTIONS);
static_assert(kPrinterAttributeLocal == PRINTER_ATTRIBUTE_LOCAL);
static_assert(kPrinterAttributeNetwork == PRINTER_ATTRIBUTE_NETWORK);
// The DM_ field bits are signed long constants in wingdi.h; the cast makes the comparison
// unsigned.
static_assert(kDmOrientation == static_cast<std::uint32_t>(DM_ORIENTATION));
static_assert(kDmPaperSize == static_cast<std::uint32_t>(DM_PAPERSIZE));
static_assert(kDmPaperLength == static_cast<std::uint32_t>(DM_PAPERLENGTH));
static_assert(kDmPaperWidth == static_cast<std::uint32_t>(DM_PAPERWIDTH));
static_assert(kDmCopies == static_cast<std::uint32_t>(DM_COPIES));
static_assert(kDmOrientPortrait == DMORIENT_PORTRAIT);
static_assert(kDmPaperA4 == DMPAPER_A4);
// document_properties hands its mode to DocumentPropertiesW unchanged, so these bits must be the
// system's own.
static_assert(kDmOutBuffer == DM_OUT_BUFFER);
static_assert(kDmInBuffer == DM_IN_BUFFER);
static_assert(kIdOk == IDOK);
// get_device_caps passes its index straight to GetDeviceCaps, with no table in between.
static_assert(kHorzRes == HORZRES && kVertRes == VERTRES);
static_assert(kLogPixelsX == LOGPIXELSX && kLogPixelsY == LOGPIXELSY);
static_assert(kPhysicalWidth == PHYSICALWIDTH && kPhysicalHeight == PHYSICALHEIGHT);
static_assert(kPhysicalOffsetX == PHYSICALOFFSETX && kPhysicalOffsetY == PHYSICALOFFSETY);
static_assert(kColorOnColor == COLORONCOLOR);
static_assert(kBiRgb == BI_RGB);
// stretch_dib_bits passes usage and raster operation through untranslated, so both values must
// match.
static_assert(kDibRgbColors == DIB_RGB_COLORS);
static_assert(kSrcCopy == SRCCOPY);

// EnumPrintersW writes its PRINTER_INFO_4W records straight into the
// caller's buffer, which the caller reads as PrinterInfo4: the same layout.
static_assert(sizeof(PrinterInfo4) == sizeof(PRINTER_INFO_4W));
// Equal sizes alone would not notice the two name pointers swapped.
static_assert(offsetof(PrinterInfo4, printer_name) == offsetof(PRINTER_INFO_4W, pPrinterName));
static_assert(offsetof(PrinterInfo4, server_name) == offsetof(PRINTER_INFO_4W, pServerName));
static_assert(offsetof(PrinterInfo4, attributes) == offsetof(PRINTER_INFO_4W, Attributes));
// The names those records point to are read as char16_t, and the casts between the two character
// types below must lose nothing.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

// The public parts lie alike, so the translation below keeps every byte of a
// record: a driver whose public part is shorter than 220 bytes gets its
// private bytes back where it put them.
static_assert(sizeof(DevMode) == sizeof(DEVMODEW));
// Sample offsets along the record, before, inside and after the unions and name arrays: a shifted
// field could leave the total size unchanged.
static_assert(offsetof(DevMode, dmFields) == offsetof(DEVMODEW, dmFields));
static_assert(offsetof(DevMode, dmOrientation) == offsetof(DEVMODEW, dmOrientation));
static_assert(offsetof(DevMode, dmColor) == offsetof(DEVMODEW, dmColor));
static_assert(offsetof(DevMode, dmFormName) == offsetof(DEVMODEW, dmFormName));
static_assert(offsetof(DevMode, dmBitsPerPel) == offsetof(DEVMODEW, dmBitsPerPel));
static_assert(offsetof(DevMode, dmNup) == offsetof(DEVMODEW, dmNup));
static_assert(offsetof(DevMode, dmPanningHeight) == offsetof(DEVMODEW, dmPanningHeight));
// The size fields inside these two records are copied from ours, so they are right for Windows
// only while the sizes agree.
static_assert(sizeof(DocInfo) == sizeof(DOCINFOW));
static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));

namespace {

// N is deduced from both arrays, so different lengths do not compile. All N units are copied,
// including those after the terminator, and a name that fills its array needs none.
template <std::size_t N, class From, class To>
void copy_text(const From (&from)[N], To (&to)[N]) {
  for (std::size_t i = 0; i < N; ++i) to[i] = static_cast<To>(from[i]);
}

// One direction of the translation; the printer arm of DEVMODEW's unions.
template <class From, class To>
void copy_public(const From& f, To& t) {
  copy_text(f.dmDeviceName, t.dmDeviceName);
  t.dmSpecVersion = f.dmSpecVersion;
  t.dmDriverVersion = f.dmDriverVersion;
  // dmSize and dmDriverExtra are kept as they are, since they tell where the private bytes begin
  // and how many there are.
  t.dmSize = f.dmSize;
  t.dmDriverExtra = f.dmDriverExtra;
  // dmFields says which members are meaningful, but every member is copied whether its bit is set
  // or not.
  t.dmFields = f.dmFields;
  t.dmOrientation = f.dmOrientation;
  t.dmPaperSize = f.dmPaperSize;
  t.dmPaperLength = f.dmPaperLength;
  t.dmPaperWidth = f.dmPaperWidth;
  t.dmScale = f.dmScale;
  t.dmCopies = f.dmCopies;
  t.dmDefaultSource = f.dmDefaultSource;
  t.dmPrintQuality = f.dmPrintQuality;
  t.dmColor = f.dmColor;
  t.dmDuplex = f.dmDuplex;
  t.dmYResolution = f.dmYResolution;
  t.dmTTOption = f.dmTTOption;
  t.dmCollate = f.dmCollate;
  copy_text(f.dmFormName, t.dmFormName);
  t.dmLogPixels = f.dmLogPixels;
  t.dmBitsPerPel = f.dmBitsPerPel;
  t.dmPelsWidth = f.dmPelsWidth;
  t.dmPelsHeight = f.dmPelsHeight;
  // dmNup shares its storage with dmDisplayFlags, so this one assignment carries both.
  t.dmNup = f.dmNup;
  t.dmDisplayFrequency = f.dmDisplayFrequency;
  t.dmICMMethod = f.dmICMMethod;
  t.dmICMIntent = f.dmICMIntent;
  t.dmMediaType = f.dmMediaType;
  t.dmDitherType = f.dmDitherType;
  t.dmReserved1 = f.dmReserved1;
  t.dmReserved2 = f.dmReserved2;
  t.dmPanningWidth = f.dmPanningWidth;
  t.dmPanningHeight = f.dmPanningHeight;
}

}  // namespace

// Null leaves text_ unset and get() returns null; an empty text sets it, so get() returns a
// pointer to a terminator. The calls treat the two differently.
WideText::WideText(const char16_t* text) {
  if (!text) return;
  text_.emplace();
  for (const char16_t* p = text; *p; ++p) text_->push_back(static_cast<wchar_t>(*p));
}

// Rounds up to whole 8-byte words, zero-filled: length 1001 gives 1008 / 8 = 126 words. A length
// below sizeof(DEVMODEW) still gets room for the full public part, so get() can be written
// through, while length_ keeps the number asked for.
WinDevMode::WinDevMode(std::size_t length)
    : storage_((std::max(length, sizeof(DEVMODEW)) + 7) / 8, 0), length_(length) {}

// Both parts are 16-bit; adding them as size_t keeps the sum from wrapping. 220 + 1000 gives 1220.
std::size_t devmode_length(const DevMode& record) {
  return std::size_t{record.dmSize} + record.dmDriverExtra;
}

// The record must be the head of a block holding its private bytes, because reading goes on past
// the DevMode. With dmSize 220 and dmDriverExtra 1000, the fields fill the first 220 bytes and the
// memcpy brings the other 1000. With 156 + 32 = 188 the length is raised to 220 and the memcpy
// copies nothing, so at least a whole DevMode must be readable.
WinDevMode to_windows_record(const DevMode& record) {
  const std::size_t length = std::max(devmode_length(record), sizeof(DevMode));
  WinDevMode windows(length);
  copy_public(record, *windows.get());
  const auto* ours = reinterpret_cast<const std::uint8_t*>(&record);
  std::memcpy(windows.bytes() + sizeof(DevMode), ours + sizeof(DevMode), length - sizeof(DevMode));
  return windows;
}

// `out` must be non-null with room for `length` bytes, and `windows` must have been made for at
// least that length.
void to_our_record(WinDevMode& windows, DevMode* out, std::size_t length) {
  // The fields go through a full local record first, because `out` may be shorter than a DevMode:
  // for length 188 only 188 bytes are written, and the tail copy is skipped.
  DevMode pub{};
  copy_public(*windows.get(), pub);
  auto* ours = reinterpret_cast<std::uint8_t*>(out);
  std::memcpy(ours, &pub, std::min(length, sizeof pub));
  if (length > sizeof pub)
    std::memcpy(ours + sizeof pub, windows.bytes() + sizeof pub, length - sizeof pub);
}

// The result only points into the three WideTexts, so they must outlive its use; start_doc keeps
// them as locals until StartDocW returns.
DOCINFOW to_windows_doc_info(const DocInfo& info, WideText& name, WideText& output, WideText& datatype) {
  DOCINFOW w{};
  w.cbSize = info.cbSize;
  w.lpszDocName = name.get();
  w.lpszOutput = output.get();
  w.lpszDatatype = datatype.get();
  w.fwType = info.fwType;
  return w;
}

BITMAPINFOHEADER to_windows_header(const BitmapInfoHeader& h) {
  BITMAPINFOHEADER w{};
  w.biSize = h.biSize;
  w.biWidth = h.biWidth;
  // The sign is kept: a negative height marks a top-down bitmap.
  w.biHeight = h.biHeight;
  w.biPlanes = h.biPlanes;
  w.biBitCount = h.biBitCount;
  w.biCompression = h.biCompression;
  w.biSizeImage = h.biSizeImage;
  w.biXPelsPerMeter = h.biXPelsPerMeter;
  w.biYPelsPerMeter = h.biYPelsPerMeter;
  w.biClrUsed = h.biClrUsed;
  w.biClrImportant = h.biClrImportant;
  return w;
}

}  // namespace morvane::platform::win32
