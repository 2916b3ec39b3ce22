/*
 * Installs printers that print into files of a temporary folder and reads back the page geometry a
 * printer reports. A TestPrinters object takes a lock shared through the system's temporary folder
 * before any install, and on destruction removes the printers, then the folder, and lets the lock
 * go last.
 */
#include "support/test_printers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "text/utf16.h"

namespace morvane::testing {

platform::TestPrinterPaper printer_spec(std::string name, double width_mm, double height_mm, int dpi) {
  platform::TestPrinterPaper paper_setup;
  paper_setup.name = std::move(name);
  paper_setup.width_mm = width_mm;
  paper_setup.height_mm = height_mm;
  paper_setup.dpi = dpi;
  return paper_setup;
}

platform::TestPrinterPaper with_margins(platform::TestPrinterPaper paper_setup, double left, double top, double right,
                                       double bottom) {
  paper_setup.margin_left_mm = left;
  paper_setup.margin_top_mm = top;
  paper_setup.margin_right_mm = right;
  paper_setup.margin_bottom_mm = bottom;
  return paper_setup;
}

TestPrinters::TestPrinters() {
  auto dir = platform::create_private_temp_dir("morvane-printers-");
  // GoogleTest evaluates the streamed message only when the check fails, so error() is not asked
  // of a result that holds a value.
  EXPECT_TRUE(dir.has_value()) << dir.error().text();
  dir_ = dir.value_or("");
  // One lock file in the system's temporary folder, which is the prefix's own.
  auto lock = platform::lock_file_exclusive(platform::path_join(platform::path_parent(dir_), "morvane-spooler.lock"));
  EXPECT_TRUE(lock.has_value()) << lock.error().text();
  if (lock) lock_ = std::move(*lock);
}

TestPrinters::~TestPrinters() {
  printers_.clear();  // before the lock goes
  std::error_code ec;
  // The printers are gone by now, so their output files can go too; the error_code form keeps a
  // failed removal from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ec);
}

std::string TestPrinters::install(platform::TestPrinterPaper paper_setup) {
  // In process 4321 the name "Label" becomes "Label 4321". The output file is derived from this
  // longer name, so output_of needs the name that install returns, not the one passed in.
  paper_setup.name += " " + std::to_string(platform::current_process_id());
  paper_setup.output = output_of(paper_setup.name);
  auto printer = platform::install_test_printer(paper_setup);
  EXPECT_TRUE(printer.has_value()) << paper_setup.name << ": " << printer.error().text();
  if (printer) printers_.push_back(std::move(*printer));
  return paper_setup.name;
}

std::string TestPrinters::output_of(const std::string& name) const {
  // Hashing gives a plain file name whatever characters the printer's name holds.
  return platform::path_join(dir_, std::to_string(std::hash<std::string>{}(name)) + ".ps");
}

PageLayout layout_of(const std::string& printer_name) {
  using namespace platform;
  const std::u16string name = utf8_to_utf16(printer_name);
  DeviceContext dc = create_dc(u"WINSPOOL", name.c_str(), nullptr, nullptr);
  EXPECT_NE(dc, nullptr) << printer_name;
  if (!dc) return {};
  // The values follow the field order of PageLayout: page size, offset of the printable area, then
  // its size.
  const PageLayout layout{get_device_caps(dc, kPhysicalWidth),   get_device_caps(dc, kPhysicalHeight),
                          get_device_caps(dc, kPhysicalOffsetX), get_device_caps(dc, kPhysicalOffsetY),
                          get_device_caps(dc, kHorzRes),         get_device_caps(dc, kVertRes)};
  (void)delete_dc(dc);
  return layout;
}

}  // namespace morvane::testing
