// Printers of the real spooler for one test (platform/harness.h), each
// printing into a file of a private folder, and removed again with the
// object. The tests running side by side share one spooler (the wine
// prefix): the printers are named with the process's id, and a test holds
// the spooler alone for as long as the object lives, so that no other test's
// printer comes or goes between the two calls of an enumeration.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "platform/harness.h"
#include "support/printed_page.h"

namespace morvane::testing {

// A printer of one paper (millimetres) at a resolution, with no margins.
platform::TestPrinterPaper printer_spec(std::string name, double width_mm = 58, double height_mm = 40,
                                       int dpi = 203);
// The same with unprintable edges.
platform::TestPrinterPaper with_margins(platform::TestPrinterPaper paper_setup, double left, double top, double right,
                                       double bottom);

class TestPrinters {
 public:
  TestPrinters();
  ~TestPrinters();
  TestPrinters(const TestPrinters&) = delete;
  TestPrinters& operator=(const TestPrinters&) = delete;

  // Installs a printer of the paper_setup (its name given this process's id, its
  // output set) and returns the printer's name; a failure fails the test.
  std::string install(platform::TestPrinterPaper paper_setup);
  // The file the printer's documents go to. Wine writes each document into
  // it without truncating it first: remove it before a page is expected.
  std::string output_of(const std::string& name) const;
  // Removes every printer installed so far.
  void remove_all() { printers_.clear(); }

 private:
  std::unique_ptr<platform::FileLock> lock_;
  std::string dir_;
  std::vector<std::unique_ptr<platform::TestPrinter>> printers_;
};

// The page and printable area of a printer as its device context reports
// them (GetDeviceCaps of a context made with the driver's current record).
PageLayout layout_of(const std::string& printer_name);

}  // namespace morvane::testing
