// The program's Windows printer output and printer list on the real spooler
// under wine: labels printed on printers of wine's PostScript driver, the
// pages rendered back with Ghostscript and compared with the label raster,
// and the texts for printers that cannot be opened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "label/render_label.h"
#include "platform/fs.h"
#include "printing/printer_list.h"
#include "printing/windows_printer.h"
#include "support/case_name.h"
#include "support/test_printers.h"
#include "support/test_world.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

using platform::TestPrinterPaper;

class Win32PrinterOutput : public ::testing::Test {
 protected:
  static Settings label_settings(const std::string& printer, double w, double h) {
    Settings s;
    s.printer = printer;
    s.width = w;
    s.height = h;
    return s;
  }

  TestWorld world;  // the label fonts
  TestPrinters printers;
};

TEST_F(Win32PrinterOutput, PrinterListShowsTheTestPrinters) {
  const std::string cyrillic = printers.install(printer_spec("Этикетки склад"));
  const std::string latin = printers.install(printer_spec("Labels"));
  const auto names = list_printers_with_timeout(wait_limit(std::chrono::seconds(7)));
  EXPECT_THAT(names, ::testing::IsSupersetOf({cyrillic, latin}));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

struct LabelCase {
  const char* name;
  TestPrinterPaper paper_setup;
  const char* cell;
  bool vertical = false;
  bool underline = false;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name << " \"" << c.cell << "\""; }

class Win32LabelPage : public Win32PrinterOutput, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(Win32LabelPage, LabelLandsAsOnePageThatShowsTheCell) {
  const LabelCase& c = GetParam();
  const std::string name = printers.install(c.paper_setup);
  Settings s = label_settings(name, c.paper_setup.width_mm, c.paper_setup.height_mm);
  s.vertical = c.vertical;
  s.underline_number = c.underline;
  const auto raster = render_label(c.cell, s.width, s.height, s.vertical, s.underline_number, std::nullopt);
  ASSERT_TRUE(raster.has_value()) << raster.error();

  auto printed = print_on_windows_printer(s, *raster);
  ASSERT_TRUE(printed.has_value()) << printed.error();

  auto pages = render_postscript(printers.output_of(name), c.paper_setup.dpi);
  ASSERT_TRUE(pages.has_value()) << pages.error();
  ASSERT_EQ(pages->size(), 1u);
  // The raster's dots where the stretch onto the printable area puts them;
  // the trip through PostScript moves edges by a pixel.
  const GrayPage want = stretched_page(raster->pixels, raster->width, raster->height, layout_of(name));
  const GrayPage& page = pages->front();
  EXPECT_EQ(unexplained_pixels(want, page, 1), 0u);
  EXPECT_GT(black_pixels(page), want.pixels.size() / 50);  // the cell is there, not a blank page
}

INSTANTIATE_TEST_SUITE_P(
    Labels, Win32LabelPage,
    ::testing::Values(LabelCase{"Label58x40", printer_spec("Label 58x40", 58, 40), "A-17"},
                      LabelCase{"Vertical40x58", printer_spec("Label 40x58", 40, 58), "1234", true},
                      LabelCase{"MarginsUnderlined", with_margins(printer_spec("Label margins", 58, 40), 3, 2, 1, 4),
                                "315", false, true},
                      LabelCase{"Office300dpi", printer_spec("Office 300", 40, 30, 300), "B7"}),
    CaseName());

TEST_F(Win32PrinterOutput, PrintersThatCannotBeOpenedAreNamedAsStored) {
  const std::string name = printers.install(printer_spec("Принтер есть"));
  const auto raster = render_label("1", 58, 40, false, false, std::nullopt);
  ASSERT_TRUE(raster.has_value());
  for (const std::string& missing : {name + " ", std::string("Принтера нет")}) {
    auto r = print_on_windows_printer(label_settings(missing, 58, 40), *raster);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "Принтер «" + missing + "» не найден");
  }
  // A printer that the list showed and that is gone since.
  printers.remove_all();
  auto r = print_on_windows_printer(label_settings(name, 58, 40), *raster);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Принтер «" + name + "» не найден");
}

TEST_F(Win32PrinterOutput, DriverThatKeepsOtherPaperIsRefusedWithTheMeasuredPage) {
  // The PPD's one paper is what this driver prints on, whatever it is asked.
  const std::string name = printers.install(printer_spec("Office 100x150", 100, 150));
  const PageLayout page = layout_of(name);
  char measured[64];
  std::snprintf(measured, sizeof measured, "%.1f×%.1f", page.page_w * 25.4 / 203, page.page_h * 25.4 / 203);
  const auto raster = render_label("1", 58, 40, false, false, std::nullopt);
  ASSERT_TRUE(raster.has_value());
  auto r = print_on_windows_printer(label_settings(name, 58, 40), *raster);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Драйвер принтера не применил размер 58×40 мм (фактически " + std::string(measured) +
                           " мм). Установите официальный драйвер принтера и повторите печать.");
  EXPECT_FALSE(platform::file_attributes(printers.output_of(name)).has_value());  // no document
}

}  // namespace
}  // namespace morvane::testing
