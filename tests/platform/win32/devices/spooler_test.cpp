// The print spooler of the Win32 backend against real Win32 under wine: a
// printer of wine's PostScript driver made from a PPD, listed, opened and
// asked for its record and page, and a page printed into its port file,
// rendered back with Ghostscript and compared with the bitmap it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/harness.h"
#include "platform/spooler.h"
#include "platform/win32/harness/wine.h"
#include "support/case_name.h"
#include "support/printed_page.h"
#include "support/test_printers.h"
#include "text/utf16.h"

namespace morvane::platform {
namespace {

using testing::GrayPage;
using testing::PageLayout;
using testing::printer_spec;
using testing::with_margins;

constexpr std::uint32_t kBoth = kPrinterEnumLocal | kPrinterEnumConnections;

class Win32Spooler : public ::testing::Test {
 protected:
  std::string install(TestPrinterPaper paper_setup) { return printers_.install(std::move(paper_setup)); }
  std::string output_of(const std::string& name) const { return printers_.output_of(name); }

  testing::TestPrinters printers_;
};

struct Enumerated {
  std::string name;
  bool has_server = false;
  std::uint32_t attributes = 0;
};

std::vector<Enumerated> enumerate() {
  std::uint32_t needed = 0, count = 0;
  EXPECT_FALSE(enum_printers(kBoth, nullptr, 4, nullptr, 0, &needed, &count));
  EXPECT_EQ(count, 0u);
  std::vector<std::uint64_t> storage((needed + 7) / 8);
  auto* buffer = reinterpret_cast<std::uint8_t*>(storage.data());
  std::vector<Enumerated> out;
  if (!enum_printers(kBoth, nullptr, 4, buffer, needed, &needed, &count)) return out;
  for (std::uint32_t i = 0; i < count; ++i) {
    PrinterInfo4 info;
    std::memcpy(&info, buffer + i * sizeof info, sizeof info);
    out.push_back({info.printer_name ? utf16_to_utf8(info.printer_name) : "", info.server_name != nullptr,
                   info.attributes});
  }
  return out;
}

// The driver's current record with its private bytes, in aligned storage.
struct Record {
  std::vector<std::uint64_t> storage;
  std::int32_t size = 0;
  DevMode* get() { return reinterpret_cast<DevMode*>(storage.data()); }
};

Record current_record(PrinterHandle printer, const std::u16string& name) {
  Record r;
  r.size = document_properties(printer, name.c_str(), nullptr, nullptr, 0);
  if (r.size < static_cast<std::int32_t>(sizeof(DevMode))) return r;
  r.storage.assign((static_cast<std::size_t>(r.size) + 7) / 8, 0);
  EXPECT_EQ(document_properties(printer, name.c_str(), r.get(), nullptr, kDmOutBuffer), kIdOk);
  return r;
}

TEST_F(Win32Spooler, EnumerationListsTheTestPrinterAsALocalOne) {
  const std::string name = install(printer_spec("Морвейн тест список"));
  const auto listed = enumerate();
  const auto it = std::find_if(listed.begin(), listed.end(), [&](const Enumerated& e) { return e.name == name; });
  ASSERT_NE(it, listed.end());
  EXPECT_FALSE(it->has_server);
  EXPECT_EQ(it->attributes & (kPrinterAttributeLocal | kPrinterAttributeNetwork), kPrinterAttributeLocal);

  // A buffer one byte short is refused and the size asked for again.
  std::uint32_t needed = 0, count = 0;
  (void)enum_printers(kBoth, nullptr, 4, nullptr, 0, &needed, &count);
  std::vector<std::uint64_t> storage(needed / 8 + 1);
  auto* buffer = reinterpret_cast<std::uint8_t*>(storage.data());
  std::uint32_t again = 0;
  EXPECT_FALSE(enum_printers(kBoth, nullptr, 4, buffer, needed - 1, &again, &count));
  EXPECT_EQ(again, needed);
  EXPECT_EQ(count, 0u);
  // Only level 4 has a record of ours.
  EXPECT_FALSE(enum_printers(kBoth, nullptr, 2, buffer, needed, &again, &count));
  EXPECT_EQ(count, 0u);
}

TEST_F(Win32Spooler, DriverRecordCarriesThePpdPaperWhateverIsAsked) {
  const std::string name = install(printer_spec("Morvane record", 58, 40));
  const std::u16string wide = utf8_to_utf16(name);
  PrinterHandle printer = nullptr;
  ASSERT_TRUE(open_printer(wide.c_str(), &printer));
  Record r = current_record(printer, wide);
  ASSERT_GE(r.size, 220);
  EXPECT_EQ(r.get()->dmSize, 220);
  EXPECT_EQ(r.size, r.get()->dmSize + r.get()->dmDriverExtra);
  EXPECT_EQ(utf16_to_utf8(r.get()->dmDeviceName), name.substr(0, 31));
  EXPECT_EQ(r.get()->dmPaperWidth, 580);
  EXPECT_EQ(r.get()->dmPaperLength, 400);
  const std::vector<std::uint8_t> private_bytes(reinterpret_cast<std::uint8_t*>(r.get()) + 220,
                                                reinterpret_cast<std::uint8_t*>(r.get()) + r.size);

  // The driver has one paper: a label of another size is corrected back to
  // it, in the same buffer as input and output.
  struct Asked {
    std::int16_t width, length;
  };
  for (const Asked a : {Asked{580, 400}, Asked{1000, 1500}, Asked{400, 300}}) {
    SCOPED_TRACE(a.width);
    DevMode& dm = *r.get();
    dm.dmPaperWidth = a.width;
    dm.dmPaperLength = a.length;
    dm.dmPaperSize = 0;
    dm.dmOrientation = kDmOrientPortrait;
    dm.dmCopies = 1;
    dm.dmFields |= kDmOrientation | kDmPaperSize | kDmPaperLength | kDmPaperWidth | kDmCopies;
    ASSERT_EQ(document_properties(printer, wide.c_str(), r.get(), r.get(), kDmInBuffer | kDmOutBuffer), kIdOk);
    EXPECT_EQ(dm.dmPaperWidth, 580);
    EXPECT_EQ(dm.dmPaperLength, 400);
    EXPECT_EQ(dm.dmOrientation, kDmOrientPortrait);
    EXPECT_EQ(dm.dmSize, 220);
  }
  // The private bytes come through the translation as the driver wrote them.
  EXPECT_EQ(std::vector<std::uint8_t>(reinterpret_cast<std::uint8_t*>(r.get()) + 220,
                                      reinterpret_cast<std::uint8_t*>(r.get()) + r.size),
            private_bytes);
  EXPECT_TRUE(close_printer(printer));
  EXPECT_FALSE(close_printer(printer));  // no longer open
}

struct PageCase {
  const char* name;
  TestPrinterPaper paper_setup;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class Win32SpoolerPage : public Win32Spooler, public ::testing::WithParamInterface<PageCase> {};

// Device pixels of a length in millimetres, as the driver rounds them (the
// PPD holds points with two decimals).
int pixels(double mm, int dpi) { return static_cast<int>(mm * dpi / 25.4); }

TEST_P(Win32SpoolerPage, DeviceReportsThePpdPageAndPrintableArea) {
  const TestPrinterPaper& s = GetParam().paper_setup;
  const std::string name = install(s);
  const std::u16string wide = utf8_to_utf16(name);
  DeviceContext dc = create_dc(u"WINSPOOL", wide.c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  struct Cap {
    int index;
    int want;
  };
  const Cap caps[] = {
      {kLogPixelsX, s.dpi},
      {kLogPixelsY, s.dpi},
      {kPhysicalWidth, pixels(s.width_mm, s.dpi)},
      {kPhysicalHeight, pixels(s.height_mm, s.dpi)},
      {kPhysicalOffsetX, pixels(s.margin_left_mm, s.dpi)},
      {kPhysicalOffsetY, pixels(s.margin_top_mm, s.dpi)},
      {kHorzRes, pixels(s.width_mm - s.margin_left_mm - s.margin_right_mm, s.dpi)},
      {kVertRes, pixels(s.height_mm - s.margin_top_mm - s.margin_bottom_mm, s.dpi)},
  };
  for (const Cap& c : caps) EXPECT_NEAR(get_device_caps(dc, c.index), c.want, 1) << "index " << c.index;
  EXPECT_EQ(get_device_caps(dc, 12345), 0);
  EXPECT_TRUE(delete_dc(dc));
  EXPECT_FALSE(delete_dc(dc));  // no longer open
}

// An asymmetric picture: a block at the top left, a bar along the bottom
// right and one dot column, so that a mirrored, turned or shifted page shows.
std::vector<std::uint8_t> picture(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> dots(static_cast<std::size_t>(w) * h, 0);
  auto fill = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    for (std::uint32_t y = y0; y < y1; ++y)
      for (std::uint32_t x = x0; x < x1; ++x) dots[y * w + x] = 1;
  };
  fill(w / 10, h / 10, w / 3, h / 2);
  fill(w / 2, h * 3 / 4, w - w / 20, h - h / 10);
  fill(w * 2 / 3, h / 5, w * 2 / 3 + 2, h / 2);
  return dots;
}

TEST_P(Win32SpoolerPage, PrintedPageLandsInThePortFileWithTheBitmapOnThePrintableArea) {
  const TestPrinterPaper& s = GetParam().paper_setup;
  const std::string name = install(s);
  const std::u16string wide = utf8_to_utf16(name);
  PrinterHandle printer = nullptr;
  ASSERT_TRUE(open_printer(wide.c_str(), &printer));
  Record r = current_record(printer, wide);
  ASSERT_TRUE(close_printer(printer));
  DeviceContext dc = create_dc(u"WINSPOOL", wide.c_str(), nullptr, r.get());
  ASSERT_NE(dc, nullptr);

  constexpr std::uint32_t kW = 120, kH = 80;
  const auto dots = picture(kW, kH);
  std::vector<std::uint32_t> bits(dots.size());
  for (std::size_t i = 0; i < dots.size(); ++i) bits[i] = dots[i] ? 0u : 0x00FFFFFFu;
  BitmapInfoHeader header{};
  header.biSize = sizeof header;
  header.biWidth = kW;
  header.biHeight = -static_cast<std::int32_t>(kH);
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = kBiRgb;
  const std::u16string doc_name = u"Морвейн";
  DocInfo doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = doc_name.c_str();

  const PageLayout layout = testing::layout_of(name);
  EXPECT_GT(start_doc(dc, &doc), 0);
  EXPECT_GT(start_page(dc), 0);
  EXPECT_GT(set_stretch_blt_mode(dc, kColorOnColor), 0);
  EXPECT_EQ(stretch_dib_bits(dc, 0, 0, layout.area_w, layout.area_h, 0, 0, kW, kH, bits.data(), &header,
                             kDibRgbColors, kSrcCopy),
            static_cast<int>(kH));
  EXPECT_GT(end_page(dc), 0);
  EXPECT_GT(end_doc(dc), 0);
  EXPECT_TRUE(delete_dc(dc));

  const std::string ps = read_file(output_of(name)).value_or("");
  ASSERT_EQ(ps.rfind("%!PS-Adobe", 0), 0u) << ps.substr(0, 80);
  auto pages = testing::render_postscript(output_of(name), s.dpi);
  ASSERT_TRUE(pages.has_value()) << pages.error();
  ASSERT_EQ(pages->size(), 1u);
  const GrayPage& page = pages->front();
  EXPECT_NEAR(page.width, layout.page_w, 1);
  EXPECT_NEAR(page.height, layout.page_h, 1);
  const GrayPage want = testing::stretched_page(dots, kW, kH, layout);
  // Wine's page description puts the page's last, partial row at the top
  // and Ghostscript rounds the page up: edges move by a pixel.
  EXPECT_EQ(testing::unexplained_pixels(want, page, 1), 0u);
  EXPECT_NEAR(static_cast<double>(testing::black_pixels(page)), static_cast<double>(testing::black_pixels(want)),
              0.05 * static_cast<double>(testing::black_pixels(want)));
}

INSTANTIATE_TEST_SUITE_P(
    Printers, Win32SpoolerPage,
    ::testing::Values(PageCase{"Label58x40", printer_spec("Morvane 58x40", 58, 40)},
                      PageCase{"Margins", with_margins(printer_spec("Morvane margins", 58, 40), 2, 1, 3, 1.5)},
                      PageCase{"Office300dpi", printer_spec("Morvane 300", 40, 30, 300)}),
    testing::CaseName());

TEST_F(Win32Spooler, AbortedDocumentLeavesNoPage) {
  const std::string name = install(printer_spec("Morvane abort"));
  const std::u16string wide = utf8_to_utf16(name);
  DeviceContext dc = create_dc(u"WINSPOOL", wide.c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DocInfo doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = u"Морвейн";
  ASSERT_GT(start_doc(dc, &doc), 0);
  ASSERT_GT(start_page(dc), 0);
  const int aborted = abort_doc(dc);
  // Wine 8's PostScript driver drops the document but answers AbortDoc
  // with 0, which Windows documents as a failure.
  if (!win32::running_under_wine()) {
    EXPECT_GT(aborted, 0);
  }
  EXPECT_TRUE(delete_dc(dc));
  EXPECT_EQ(read_file(output_of(name)).value_or("").find("%%Page:"), std::string::npos);
}

TEST_F(Win32Spooler, PrintersThatDoNotExistAreNotOpened) {
  const std::string name = install(printer_spec("Morvane open"));
  PrinterHandle printer = reinterpret_cast<PrinterHandle>(1);
  for (const std::string& missing : {name + " ", std::string("Morvane nobody has")}) {
    SCOPED_TRACE(missing);
    const std::u16string wide = utf8_to_utf16(missing);
    EXPECT_FALSE(open_printer(wide.c_str(), &printer));
    EXPECT_EQ(printer, nullptr);
  }
  // A printer that was there once is gone with it.
  printers_.remove_all();
  const std::u16string wide = utf8_to_utf16(name);
  EXPECT_FALSE(open_printer(wide.c_str(), &printer));
  EXPECT_EQ(create_dc(u"WINSPOOL", wide.c_str(), nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace morvane::platform
