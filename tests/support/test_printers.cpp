#include "support/test_printers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "text/utf16.h"

namespace morvane::testing {

platform::TestPrinterSpec printer_spec(std::string name, double width_mm, double height_mm, int dpi) {
  platform::TestPrinterSpec spec;
  spec.name = std::move(name);
  spec.width_mm = width_mm;
  spec.height_mm = height_mm;
  spec.dpi = dpi;
  return spec;
}

platform::TestPrinterSpec with_margins(platform::TestPrinterSpec spec, double left, double top, double right,
                                       double bottom) {
  spec.margin_left_mm = left;
  spec.margin_top_mm = top;
  spec.margin_right_mm = right;
  spec.margin_bottom_mm = bottom;
  return spec;
}

TestPrinters::TestPrinters() {
  auto dir = platform::create_private_temp_dir("morvane-printers-");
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
  std::filesystem::remove_all(dir_, ec);
}

std::string TestPrinters::install(platform::TestPrinterSpec spec) {
  spec.name += " " + std::to_string(platform::current_process_id());
  spec.output = output_of(spec.name);
  auto printer = platform::install_test_printer(spec);
  EXPECT_TRUE(printer.has_value()) << spec.name << ": " << printer.error().text();
  if (printer) printers_.push_back(std::move(*printer));
  return spec.name;
}

std::string TestPrinters::output_of(const std::string& name) const {
  return platform::path_join(dir_, std::to_string(std::hash<std::string>{}(name)) + ".ps");
}

PageLayout layout_of(const std::string& printer_name) {
  using namespace platform;
  const std::u16string name = utf8_to_utf16(printer_name);
  DeviceContext dc = create_dc(u"WINSPOOL", name.c_str(), nullptr, nullptr);
  EXPECT_NE(dc, nullptr) << printer_name;
  if (!dc) return {};
  const PageLayout layout{get_device_caps(dc, kPhysicalWidth),   get_device_caps(dc, kPhysicalHeight),
                          get_device_caps(dc, kPhysicalOffsetX), get_device_caps(dc, kPhysicalOffsetY),
                          get_device_caps(dc, kHorzRes),         get_device_caps(dc, kVertRes)};
  (void)delete_dc(dc);
  return layout;
}

}  // namespace morvane::testing
