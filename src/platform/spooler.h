// The Windows print spooler and printer device contexts, with Win32 semantics:
// the calls, records, constants and results are those of winspool.h and
// wingdi.h (EnumPrintersW, OpenPrinterW, DocumentPropertiesW, CreateDCW,
// GetDeviceCaps, StartDocW ... EndDoc, StretchDIBits, DeleteDC), under our own
// names. Texts are zero-terminated UTF-16, as the wide Win32 calls take them:
// a name is read up to its first U+0000.
//
// Here the spooler is simulated (see platform/sim/spooler_sim.h): printers
// are described in spooler/printers.json under the platform folder, and every
// document leaves spooler/jobs/N/ with job.json and one page-K.png per page.
// On Windows the calls are the system's own, the records translated field by
// field.
#pragma once

#include <cstdint>

namespace morvane::platform {

// --- printer enumeration (EnumPrintersW) -----------------------------------

constexpr std::uint32_t kPrinterEnumLocal = 0x2;        // PRINTER_ENUM_LOCAL
constexpr std::uint32_t kPrinterEnumConnections = 0x4;  // PRINTER_ENUM_CONNECTIONS

// PRINTER_INFO_4W. The texts live inside the caller's buffer, after the records.
struct PrinterInfo4 {
  const char16_t* printer_name;  // pPrinterName
  const char16_t* server_name;   // pServerName: null for a local printer
  std::uint32_t attributes;      // Attributes: PRINTER_ATTRIBUTE_LOCAL / _NETWORK
};

constexpr std::uint32_t kPrinterAttributeLocal = 0x40;
constexpr std::uint32_t kPrinterAttributeNetwork = 0x10;

// EnumPrintersW. `needed` always receives the size the records and texts take;
// a buffer that is missing or smaller than that fails (ERROR_INSUFFICIENT_BUFFER)
// with `returned` 0. Only level 4 and a null `name` are supported.
bool enum_printers(std::uint32_t flags, const char16_t* name, std::uint32_t level,
                   std::uint8_t* buffer, std::uint32_t buffer_size, std::uint32_t* needed,
                   std::uint32_t* returned);

// --- printer handles and driver settings ----------------------------------

struct PrinterObject;
using PrinterHandle = PrinterObject*;  // HANDLE from OpenPrinterW

// OpenPrinterW with no defaults: false when no printer has that name.
bool open_printer(const char16_t* name, PrinterHandle* out);
// ClosePrinter: false for a handle that is not open.
bool close_printer(PrinterHandle printer);

// DEVMODEW, the public part of the driver's record (220 bytes). The driver's
// private bytes (dmDriverExtra of them) follow it directly in the same buffer,
// so the record is always handled as the whole buffer the driver asked for.
struct DevMode {
  char16_t dmDeviceName[32];
  std::uint16_t dmSpecVersion;
  std::uint16_t dmDriverVersion;
  std::uint16_t dmSize;
  std::uint16_t dmDriverExtra;
  std::uint32_t dmFields;
  // The printer arm of the union (the display arm has the same 16 bytes).
  std::int16_t dmOrientation;
  std::int16_t dmPaperSize;
  std::int16_t dmPaperLength;  // 0.1 mm
  std::int16_t dmPaperWidth;   // 0.1 mm
  std::int16_t dmScale;
  std::int16_t dmCopies;
  std::int16_t dmDefaultSource;
  std::int16_t dmPrintQuality;
  std::int16_t dmColor;
  std::int16_t dmDuplex;
  std::int16_t dmYResolution;
  std::int16_t dmTTOption;
  std::int16_t dmCollate;
  char16_t dmFormName[32];
  std::uint16_t dmLogPixels;
  std::uint32_t dmBitsPerPel;
  std::uint32_t dmPelsWidth;
  std::uint32_t dmPelsHeight;
  std::uint32_t dmNup;
  std::uint32_t dmDisplayFrequency;
  std::uint32_t dmICMMethod;
  std::uint32_t dmICMIntent;
  std::uint32_t dmMediaType;
  std::uint32_t dmDitherType;
  std::uint32_t dmReserved1;
  std::uint32_t dmReserved2;
  std::uint32_t dmPanningWidth;
  std::uint32_t dmPanningHeight;
};
static_assert(sizeof(DevMode) == 220, "DEVMODEW is 220 bytes");

constexpr std::uint32_t kDmOrientation = 0x1;    // DM_ORIENTATION
constexpr std::uint32_t kDmPaperSize = 0x2;      // DM_PAPERSIZE
constexpr std::uint32_t kDmPaperLength = 0x4;    // DM_PAPERLENGTH
constexpr std::uint32_t kDmPaperWidth = 0x8;     // DM_PAPERWIDTH
constexpr std::uint32_t kDmCopies = 0x100;       // DM_COPIES
constexpr std::int16_t kDmOrientPortrait = 1;    // DMORIENT_PORTRAIT
constexpr std::int16_t kDmPaperA4 = 9;           // DMPAPER_A4
constexpr std::uint32_t kDmOutBuffer = 2;        // DM_OUT_BUFFER
constexpr std::uint32_t kDmInBuffer = 8;         // DM_IN_BUFFER
constexpr std::int32_t kIdOk = 1;                // IDOK

// DocumentPropertiesW with no window. Mode 0: returns the size of the whole
// record (public part and private bytes). With kDmOutBuffer: writes the
// driver's record (the current one, or `in` merged into it with kDmInBuffer)
// to `out`, which must hold that size, and returns kIdOk. A negative result
// is an error. `out` and `in` may be the same buffer.
std::int32_t document_properties(PrinterHandle printer, const char16_t* device_name,
                                 DevMode* out, const DevMode* in, std::uint32_t mode);

// --- device contexts (wingdi.h) -------------------------------------------

struct DeviceObject;
using DeviceContext = DeviceObject*;  // HDC

// CreateDCW(driver, device, output, init): `driver` must be "WINSPOOL"; the
// record is read as a whole (public part and private bytes). Null on failure.
DeviceContext create_dc(const char16_t* driver, const char16_t* device, const char16_t* output,
                        const DevMode* init);
// DeleteDC: false for a context that is not open. A document still open is
// abandoned as if aborted.
bool delete_dc(DeviceContext dc);

constexpr int kHorzRes = 8;          // HORZRES: printable width, device pixels
constexpr int kVertRes = 10;         // VERTRES: printable height, device pixels
constexpr int kLogPixelsX = 88;      // LOGPIXELSX
constexpr int kLogPixelsY = 90;      // LOGPIXELSY
constexpr int kPhysicalWidth = 110;  // PHYSICALWIDTH: the whole page, device pixels
constexpr int kPhysicalHeight = 111;
constexpr int kPhysicalOffsetX = 112;  // left edge of the printable area on the page
constexpr int kPhysicalOffsetY = 113;

// GetDeviceCaps: 0 for an unknown index or context.
int get_device_caps(DeviceContext dc, int index);

// DOCINFOW (40 bytes on 64-bit Windows).
struct DocInfo {
  int cbSize;
  const char16_t* lpszDocName;
  const char16_t* lpszOutput;
  const char16_t* lpszDatatype;
  std::uint32_t fwType;
};

// StartDocW returns the job id (above 0) or 0 or less on failure; StartPage,
// EndPage, EndDoc and AbortDoc return above 0 on success (wine 8's PostScript
// driver drops an aborted document but answers AbortDoc with 0).
int start_doc(DeviceContext dc, const DocInfo* info);
int start_page(DeviceContext dc);
int end_page(DeviceContext dc);
int end_doc(DeviceContext dc);
int abort_doc(DeviceContext dc);

constexpr int kColorOnColor = 3;  // COLORONCOLOR (STRETCH_DELETESCANS)
// SetStretchBltMode: the previous mode, 0 on failure.
int set_stretch_blt_mode(DeviceContext dc, int mode);

// BITMAPINFOHEADER; a negative height means rows run from the top.
struct BitmapInfoHeader {
  std::uint32_t biSize;
  std::int32_t biWidth;
  std::int32_t biHeight;
  std::uint16_t biPlanes;
  std::uint16_t biBitCount;
  std::uint32_t biCompression;
  std::uint32_t biSizeImage;
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;
  std::uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "BITMAPINFOHEADER is 40 bytes");

constexpr std::uint32_t kBiRgb = 0;            // BI_RGB
constexpr unsigned kDibRgbColors = 0;          // DIB_RGB_COLORS
constexpr std::uint32_t kSrcCopy = 0x00CC0020;  // SRCCOPY

// StretchDIBits: copies the source rectangle of the bitmap onto the
// destination rectangle (logical units = device pixels from the printable
// area's origin), scaling each direction on its own. Returns the number of
// scan lines copied, 0 on failure. Only 32-bit BI_RGB bitmaps are supported.
int stretch_dib_bits(DeviceContext dc, int x_dest, int y_dest, int dest_width, int dest_height,
                     int x_src, int y_src, int src_width, int src_height, const void* bits,
                     const BitmapInfoHeader* info, unsigned usage, std::uint32_t rop);

}  // namespace morvane::platform
