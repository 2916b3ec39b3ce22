/*
 * Prints a label raster through a Windows printer driver. The driver's record is fetched, given
 * the label's paper and merged by the driver; a device context made from it is checked against the
 * label size, and then a document of one page is sent. Guards close the printer and the device
 * context on every return path, and each failing step ends the run with a user-facing text.
 */
#include "printing/windows_printer.h"

#include <memory>
#include <vector>

#include "core/product.h"
#include "platform/spooler.h"
#include "printing/label_bitmap.h"
#include "printing/paper_size.h"
#include "text/utf16.h"
#include "text/white_space.h"

namespace morvane {

namespace {

using namespace platform;

constexpr std::int32_t kPublicDevModeSize = 220;

struct PrinterCloser {
  void operator()(PrinterObject* p) const { (void)close_printer(p); }
};
using PrinterGuard = std::unique_ptr<PrinterObject, PrinterCloser>;

struct DcDeleter {
  void operator()(DeviceObject* dc) const { (void)delete_dc(dc); }
};
using DcGuard = std::unique_ptr<DeviceObject, DcDeleter>;

// The driver's record lives in 8-byte-aligned storage of the size it asked for.
struct DriverRecord {
  // Whole 64-bit words give the record its alignment. The length is decided at run time because a
  // driver may append private data to the public DevMode.
  std::vector<std::uint64_t> storage;
  DevMode* get() { return reinterpret_cast<DevMode*>(storage.data()); }
};

std::string not_found(const std::string& printer) {
  return "Принтер «" + printer + "» не найден";
}

void set_label_paper(DevMode& dm, const Settings& s) {
  dm.dmPaperWidth = paper_tenths(s.width);
  dm.dmPaperLength = paper_tenths(s.height);
  dm.dmOrientation = kDmOrientPortrait;
  // Zero selects no standard form, leaving the paper to the width and length set above.
  dm.dmPaperSize = 0;
  dm.dmCopies = 1;
  // A driver heeds only the members whose bits are set in dmFields. The bits are added, so those
  // the driver had set stay.
  dm.dmFields |= kDmOrientation | kDmPaperSize | kDmPaperLength | kDmPaperWidth | kDmCopies;
}

// OpenPrinterW .. ClosePrinter: the driver's record with the label's paper.
std::expected<DriverRecord, std::string> label_record(const std::u16string& name,
                                                      const Settings& s) {
  PrinterHandle raw = nullptr;
  if (!open_printer(name.c_str(), &raw)) return std::unexpected(not_found(s.printer));
  PrinterGuard printer(raw);
  // With no buffers and mode 0 the call only reports how many bytes the driver's record needs.
  const std::int32_t size = document_properties(raw, name.c_str(), nullptr, nullptr, 0);
  // The signed comparison catches both a negative error result and a record too short for the
  // public members.
  if (size < kPublicDevModeSize) return std::unexpected("Драйвер не вернул параметры печати");
  DriverRecord record;
  // Rounded up to whole words: 220 bytes take 28 words, which is 224 bytes.
  record.storage.assign((static_cast<std::size_t>(size) + 7) / 8, 0);
  if (document_properties(raw, name.c_str(), record.get(), nullptr, kDmOutBuffer) != kIdOk)
    return std::unexpected("Не удалось получить параметры драйвера");
  set_label_paper(*record.get(), s);
  // The same record goes in and out: the driver merges the label's paper into its settings and
  // writes back the outcome, which may differ from the request. That is why check_page measures
  // the page afterwards.
  const std::int32_t merged = document_properties(raw, name.c_str(), record.get(), record.get(),
                                                  kDmInBuffer | kDmOutBuffer);
  printer.reset();  // the record is all the device context needs
  if (merged != kIdOk) return std::unexpected("Драйвер отклонил размер этикетки");
  return record;
}

std::expected<void, std::string> check_page(DeviceContext dc, const Settings& s) {
  const int dpi_x = get_device_caps(dc, kLogPixelsX);
  const int dpi_y = get_device_caps(dc, kLogPixelsY);
  // Both values are divisors below, so zero must not get past this line.
  if (dpi_x <= 0 || dpi_y <= 0) return std::unexpected("Драйвер не сообщил разрешение печати");
  // Device pixels to millimetres: 464 pixels at 203 dpi give 464 * 25.4 / 203, about 58.06 mm.
  // This is the whole sheet, not just its printable area.
  const double page_w = get_device_caps(dc, kPhysicalWidth) * 25.4 / dpi_x;
  const double page_h = get_device_caps(dc, kPhysicalHeight) * 25.4 / dpi_y;
  if (auto text = page_mismatch(s.width, s.height, page_w, page_h))
    return std::unexpected(std::move(*text));
  return {};
}

// StartPage .. EndPage of a document already started.
std::expected<void, std::string> print_page(DeviceContext dc, const LabelImage& image) {
  if (start_page(dc) <= 0) return std::unexpected("Принтер не начал страницу");
  const LabelBitmap bmp = make_label_bitmap(image);
  // The target is the printable area in device pixels, so the raster is stretched to fill it
  // whatever its own size.
  const int area_w = get_device_caps(dc, kHorzRes);
  const int area_h = get_device_caps(dc, kVertRes);
  (void)set_stretch_blt_mode(dc, kColorOnColor);
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  if (stretch_dib_bits(dc, 0, 0, area_w, area_h, 0, 0, w, h, bmp.pixels.data(), &bmp.header,
                       kDibRgbColors, kSrcCopy) == 0)
    return std::unexpected("Не удалось передать изображение принтеру");
  // A page the spooler refused is not a printed label.
  if (end_page(dc) <= 0) return std::unexpected("Не удалось передать изображение принтеру");
  return {};
}

std::expected<void, std::string> print_document(DeviceContext dc, const LabelImage& image) {
  // `info` only points at this text, so the string must outlive the start_doc call.
  const std::u16string doc_name = utf8_to_utf16(product::kTitle);
  DocInfo info{};
  info.cbSize = sizeof(DocInfo);
  info.lpszDocName = doc_name.c_str();
  if (start_doc(dc, &info) <= 0) return std::unexpected("Принтер не принял задание");
  // A failure anywhere in the page cancels the whole document, so end_doc is reached only after a
  // completed page.
  if (auto page = print_page(dc, image); !page) {
    (void)abort_doc(dc);
    return page;
  }
  if (end_doc(dc) <= 0) {
    (void)abort_doc(dc);  // leave no half-spooled job behind
    return std::unexpected("Принтер не принял задание");
  }
  return {};
}

}  // namespace

std::expected<void, std::string> print_on_windows_printer(const Settings& s,
                                                          const LabelImage& image) {
  if (trim_white_space(s.printer).empty()) return std::unexpected("Принтер не выбран");
  // The wide API would stop at a NUL and could open a different printer.
  if (s.printer.find('\0') != std::string::npos) return std::unexpected(not_found(s.printer));
  const std::u16string name = utf8_to_utf16(s.printer);
  auto record = label_record(name, s);
  if (!record) return std::unexpected(std::move(record.error()));
  DcGuard dc(create_dc(u"WINSPOOL", name.c_str(), nullptr, record->get()));
  if (!dc) return std::unexpected("Не удалось открыть принтер для печати");
  // Checked before start_doc, so a page of the wrong size is refused before any document is
  // started.
  if (auto page = check_page(dc.get(), s); !page) return page;
  return print_document(dc.get(), image);
}

}  // namespace morvane
