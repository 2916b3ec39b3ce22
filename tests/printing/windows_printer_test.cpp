// print_label on the simulated Windows spooler: what the device receives,
// the driver record, the 1 mm rule and every failure path with its clean-up.
#include "label/render_label.h"
#include "platform/sim/spooler_sim.h"
#include "printing/print_label.h"
#include "printing_fixture.h"
#include "support/printed_page.h"

namespace morvane::testing {
namespace {

using platform::sim::GrayImage;
using platform::sim::read_gray_png;
using platform::sim::spooler_list_jobs;
using platform::sim::spooler_open_device_contexts;
using platform::sim::spooler_open_printer_handles;

// Prints labels with `print_label` on a simulated spooler and compares the recorded jobs with a
// raster rendered separately from the same settings. A test first writes the printer
// configuration, where `extra` keys bend resolution, margins, paper or single API calls, then
// prints, then reads the job's page, driver record and status. `raster_of` and `expected_page`
// build the wanted page, and `only_page` fetches the printed one. After each test `TearDown`
// demands that no printer handle or device context is still open.
class WindowsPrinter : public ::testing::Test {
 protected:
  Settings label(const std::string& printer_name, double w = 40, double h = 30) {
    Settings s;
    s.printer = printer_name;
    s.width = w;
    s.height = h;
    return s;
  }

  void TearDown() override {
    EXPECT_EQ(spooler_open_printer_handles(), 0);
    EXPECT_EQ(spooler_open_device_contexts(), 0);
  }

  // Returns an empty image unless the first job has exactly one page, so a caller's size or pixel
  // comparison fails instead of reading a page that is not there. More than one job is reported as
  // a failure, but the first job's page is still returned.
  static GrayImage only_page() {
    auto jobs = spooler_list_jobs();
    EXPECT_EQ(jobs.size(), 1u);
    if (jobs.empty() || jobs[0].pages.size() != 1) return {};
    return *read_gray_png(jobs[0].pages[0]);
  }

  TestWorld world;
};

// Renders without a date line and dereferences the result unchecked, so use it only with settings
// that are known to render.
LabelImage raster_of(const Settings& s, std::string_view text) {
  return *render_label(text, s.width, s.height, s.vertical, s.underline_number, std::nullopt);
}

// The page a driver makes of the raster stretched onto the printable area
// (nearest source dot per device pixel), the rest of the page white.
GrayPage expected_page(const LabelImage& img, int page_w, int page_h, int off_x, int off_y, int area_w,
                       int area_h) {
  // The first pair is the whole page, the second the offset of the printable area and the third
  // its size, all in device pixels.
  return stretched_page(img.pixels, img.width, img.height, {page_w, page_h, off_x, off_y, area_w, area_h});
}

TEST_F(WindowsPrinter, PageAtLabelResolutionIsTheRasterDotForDot) {
  install_printers({printer("Label 40")});
  const Settings s = label("Label 40");
  ASSERT_TRUE(print_label(s, "A-17").has_value());

  const LabelImage img = raster_of(s, "A-17");
  const GrayImage page = only_page();
  // Sizes must match before the loop, which uses the raster's index on the page. A set raster dot
  // is black, grey value 0, and a clear one is 255.
  ASSERT_EQ(page.width, img.width);
  ASSERT_EQ(page.height, img.height);
  std::size_t black = 0;
  for (std::size_t i = 0; i < img.pixels.size(); ++i) {
    ASSERT_EQ(page.pixels[i], img.pixels[i] ? 0 : 255) << "dot " << i;
    black += img.pixels[i];
  }
  EXPECT_GT(black, 100u);  // the label really carries text

  const auto job = spooler_list_jobs().front().info;
  EXPECT_EQ(job["printer"], "Label 40");
  EXPECT_EQ(job["document"], "Морвейн");
  EXPECT_EQ(job["status"], "completed");
  EXPECT_EQ(job["pages"], 1);
}

TEST_F(WindowsPrinter, DriverRecordCarriesTheLabelPaperInPortrait) {
  // The driver's own default of 100 × 150 mm differs from all cases below, so a paper size left at
  // the default would show up.
  install_printers({printer("Label", {{"default_mm", {100, 150}}, {"driver_extra", 64}})});
  struct Case {
    double w, h;
    bool vertical;
    int tenths_w, tenths_h;
  };
  // Sizes become tenths of a millimetre, rounded to the nearest: 58.25 mm is 582.5 tenths and is
  // expected as 583. The vertical case keeps width 580 and length 400, so turning the text does
  // not swap the paper sides.
  const std::vector<Case> cases = {{40, 30, false, 400, 300},
                                   {58.25, 40, false, 583, 400},
                                   {58, 40, true, 580, 400}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Settings s = label("Label", cases[i].w, cases[i].h);
    s.vertical = cases[i].vertical;
    ASSERT_TRUE(print_label(s, "5").has_value());
    const auto dm = spooler_list_jobs().back().info["devmode"];
    EXPECT_EQ(dm["dmPaperWidth"], cases[i].tenths_w);
    EXPECT_EQ(dm["dmPaperLength"], cases[i].tenths_h);
    EXPECT_EQ(dm["dmOrientation"], 1);
    EXPECT_EQ(dm["dmPaperSize"], 0);
    EXPECT_EQ(dm["dmCopies"], 1);
    // The mask joins the DEVMODE flags for orientation (1), paper size (2), length (4), width (8)
    // and copies (0x100). A driver may ignore a value whose flag is not set, so checking the
    // values alone would not be enough.
    EXPECT_EQ(dm["dmFields"].get<std::uint32_t>() & 0x10Fu, 0x10Fu);
  }
}

TEST_F(WindowsPrinter, RasterIsStretchedOntoThePrintableAreaAtAnyResolution) {
  // Margins are given as left, top, right, bottom. At 300 dpi the right one is 3 × 300 / 25.4 =
  // 35.4, so 35 px, and the bottom one 17.7, so 18 px. That leaves an area of 413 × 324 px for the
  // raster.
  install_printers({printer("Office 300", {{"dpi", 300}, {"margins_mm", {2, 1, 3, 1.5}}})});
  const Settings s = label("Office 300", 40, 30);
  ASSERT_TRUE(print_label(s, "B7").has_value());
  // 40 × 30 mm at 300 dpi: 472 × 354 device pixels; margins 24/12/35/18 px.
  const GrayPage want = expected_page(raster_of(s, "B7"), 472, 354, 24, 12, 472 - 24 - 35,
                                       354 - 12 - 18);
  const GrayImage page = only_page();
  ASSERT_EQ(page.width, want.width);
  ASSERT_EQ(page.height, want.height);
  EXPECT_EQ(page.pixels, want.pixels);
}

TEST_F(WindowsPrinter, StretchIgnoresTheRastersProportions) {
  // Only the printable area is overridden; the page stays 320 × 240 px. The raster is therefore
  // squeezed to under half its width but keeps nearly all its height, which a stretch that kept
  // proportions would not do.
  install_printers({printer("Odd", {{"caps", {{"HORZRES", 150}, {"VERTRES", 230}}}})});
  const Settings s = label("Odd");
  ASSERT_TRUE(print_label(s, "99").has_value());
  const GrayPage want = expected_page(raster_of(s, "99"), 320, 240, 0, 0, 150, 230);
  EXPECT_EQ(only_page().pixels, want.pixels);
}

TEST_F(WindowsPrinter, DriverKeepingA4IsRefusedWithBothSizes) {
  install_printers({printer("Office A4", {{"paper", "fixed"}, {"fixed_mm", {210, 297}}})});
  // The requested size is shown without needless decimals, 58 but 58.5, while the measured size
  // has one decimal in both cases.
  const std::vector<std::pair<double, std::string>> widths = {{58, "58"}, {58.5, "58.5"}};
  for (const auto& [w, shown] : widths) {
    auto r = print_label(label("Office A4", w, 40), "1");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "Драйвер принтера не применил размер " + shown +
                             "×40 мм (фактически 210.0×297.0 мм). Установите официальный "
                             "драйвер принтера и повторите печать.");
  }
  EXPECT_TRUE(spooler_list_jobs().empty());  // refused before any document
}

TEST_F(WindowsPrinter, PageWithinOneMillimetrePrints) {
  // At 254 dpi one device pixel is 0.1 mm, so the driver's page is exact.
  struct Case {
    double min_w;
    bool prints;
  };
  // The driver widens the 58 mm label to its minimum. 58.9 mm is 0.9 mm off and prints; 59.1 mm is
  // 1.1 mm off and is refused. The minimum height of 10 mm is below the label's 40 mm and changes
  // nothing.
  for (const Case c : {Case{58.9, true}, Case{59.1, false}}) {
    SCOPED_TRACE(c.min_w);
    install_printers({printer("Narrow", {{"dpi", 254}, {"min_mm", {c.min_w, 10}}})});
    auto r = print_label(label("Narrow", 58, 40), "1");
    EXPECT_EQ(r.has_value(), c.prints);
    if (!c.prints) {
      EXPECT_NE(r.error().find("(фактически 59.1×40.0 мм)"), std::string::npos) << r.error();
    }
  }
}

// One row of the failure table: how the driver is broken, the text `print_label` must return and
// what the spooler may hold afterwards.
struct Failure {
  nlohmann::json driver;  // merged over the printer's description
  std::string text;
  const char* job_status;  // nullptr: no document was started
  std::size_t pages = 0;   // pages the device got before the document was aborted
};

TEST_F(WindowsPrinter, EveryFailureHasItsTextAndLeavesNothingOpen) {
  // Rows follow the order of the print. Up to and including StartDocW there is no document, so no
  // job may exist; from StartPage on the started document must end as aborted. Only the EndDoc row
  // has a page, because EndPage had already succeeded by then.
  const std::vector<Failure> cases = {
      {{{"fail", {"OpenPrinterW"}}}, "Принтер «Label» не найден", nullptr},
      {{{"fail", {"DocumentPropertiesW"}}}, "Драйвер не вернул параметры печати", nullptr},
      {{{"devmode_size", 219}}, "Драйвер не вернул параметры печати", nullptr},
      {{{"fail", {"DocumentPropertiesW:out"}}}, "Не удалось получить параметры драйвера", nullptr},
      {{{"fail", {"DocumentPropertiesW:in"}}}, "Драйвер отклонил размер этикетки", nullptr},
      {{{"fail", {"CreateDCW"}}}, "Не удалось открыть принтер для печати", nullptr},
      {{{"caps", {{"LOGPIXELSX", 0}}}}, "Драйвер не сообщил разрешение печати", nullptr},
      {{{"caps", {{"LOGPIXELSY", -1}}}}, "Драйвер не сообщил разрешение печати", nullptr},
      {{{"fail", {"StartDocW"}}}, "Принтер не принял задание", nullptr},
      {{{"fail", {"StartPage"}}}, "Принтер не начал страницу", "aborted"},
      {{{"fail", {"StretchDIBits"}}}, "Не удалось передать изображение принтеру", "aborted"},
      {{{"fail", {"EndPage"}}}, "Не удалось передать изображение принтеру", "aborted"},
      {{{"fail", {"EndDoc"}}}, "Принтер не принял задание", "aborted", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver.dump());
    TestWorld fresh;  // an empty jobs folder per case
    install_printers({printer("Label", c.driver)});
    auto r = print_label(label("Label"), "1");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.text);
    const auto jobs = spooler_list_jobs();
    if (c.job_status == nullptr) {
      EXPECT_TRUE(jobs.empty());
    } else {
      ASSERT_EQ(jobs.size(), 1u);
      EXPECT_EQ(jobs[0].info["status"], c.job_status);
      EXPECT_EQ(jobs[0].pages.size(), c.pages);
    }
    // `TearDown` checks the same counts, but here a leak is reported under the trace of the case
    // that caused it.
    EXPECT_EQ(spooler_open_printer_handles(), 0);
    EXPECT_EQ(spooler_open_device_contexts(), 0);
  }
}

TEST_F(WindowsPrinter, ResultsThatAreNotLookedAtDoNotStopThePrint) {
  // A failure of these calls must not turn into an error for the user. `TearDown` still expects
  // zero open handles and contexts after the ClosePrinter and DeleteDC rows.
  for (const char* call : {"SetStretchBltMode", "ClosePrinter", "DeleteDC", "AbortDoc"}) {
    SCOPED_TRACE(call);
    TestWorld fresh;
    install_printers({printer("Label", {{"fail", {call}}})});
    EXPECT_TRUE(print_label(label("Label"), "1").has_value());
    ASSERT_EQ(spooler_list_jobs().size(), 1u);
    EXPECT_EQ(spooler_list_jobs()[0].info["status"], "completed");
  }
}

TEST_F(WindowsPrinter, PrinterNameIsUsedAsStored) {
  install_printers({printer("Label"), printer("Принтер 🖨 №2")});
  // A name of nothing but blanks, the no-break space included, counts as not chosen. Any other
  // name is looked up exactly, so a trailing space makes it a different printer. The explicit
  // length 11 keeps the part after the NUL, which a plain literal would lose.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"", "Принтер не выбран"},
      {" \u00A0\t", "Принтер не выбран"},
      {"Label ", "Принтер «Label » не найден"},
      {"Nope", "Принтер «Nope» не найден"},
      // The wide API would read only "Label" and print there.
      {std::string("Label\0Other", 11), "Принтер «" + std::string("Label\0Other", 11) + "» не найден"},
  };
  for (const auto& [name, text] : refused) {
    SCOPED_TRACE(name);
    auto r = print_label(label(name), "1");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), text);
  }
  // No refused name left a job, so index 0 below is the job of the valid name.
  EXPECT_TRUE(spooler_list_jobs().empty());
  ASSERT_TRUE(print_label(label("Принтер 🖨 №2"), "1").has_value());
  EXPECT_EQ(spooler_list_jobs().at(0).info["printer"], "Принтер 🖨 №2");
}

TEST_F(WindowsPrinter, OnlyTheExactModeNiimbotLeavesWindows) {
  install_printers({printer("Label")});
  Settings s = label("Label");
  // The mode is compared with its case: this upper-case spelling still prints through the Windows
  // spooler.
  s.mode = "NIIMBOT";
  EXPECT_TRUE(print_label(s, "1").has_value());
  EXPECT_EQ(spooler_list_jobs().size(), 1u);
}

TEST_F(WindowsPrinter, RasterFailsBeforeAnyPrinterIsTouched) {
  install_printers({printer("Label", {{"fail", {"OpenPrinterW"}}})});
  // Three things are wrong at once: no printer name, zero width and an OpenPrinterW that fails.
  // Getting the raster's error shows that rendering comes before both the name check and the
  // opening of the printer.
  Settings s = label("", 0, 30);
  const auto raster = render_label("1", 0, 30, false, false, std::nullopt);
  ASSERT_FALSE(raster.has_value());
  const std::string raster_error = raster.error();
  auto r = print_label(s, "1");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), raster_error);
}

TEST_F(WindowsPrinter, DateLineIsDrawnWhenAsked) {
  install_printers({printer("Label")});
  Settings s = label("Label");
  ASSERT_TRUE(print_label(s, "12").has_value());
  s.print_datetime = true;
  ASSERT_TRUE(print_label(s, "12").has_value());
  const auto jobs = spooler_list_jobs();
  ASSERT_EQ(jobs.size(), 2u);
  // Text and size are equal in both jobs, so the date line alone makes the difference. The pages
  // are only compared for inequality, since the printed time changes from run to run.
  EXPECT_NE(read_gray_png(jobs[0].pages[0])->pixels, read_gray_png(jobs[1].pages[0])->pixels);
}

TEST(NiimbotDensity, HeldToOneToFive) {
  // Values outside the range move to the nearer end: -3 and 0 give 1, 7 and 1000 give 5. Those
  // inside pass unchanged.
  const std::vector<std::pair<std::int64_t, int>> cases = {{-3, 1}, {0, 1}, {1, 1}, {3, 3},
                                                           {5, 5},  {7, 5}, {1000, 5}};
  for (const auto& [in, out] : cases) EXPECT_EQ(niimbot_density(in), out) << in;
}

}  // namespace
}  // namespace morvane::testing
