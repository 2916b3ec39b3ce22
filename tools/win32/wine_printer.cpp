// Installs a label printer of wine's PostScript driver into the running wine
// prefix, for trying the Windows program by hand (scripts/run windows), the
// same printer the tests print on, left installed:
//   wine_printer NAME OUTPUT [WIDTH_MM HEIGHT_MM DPI]
// OUTPUT is the file every printed document is written into (a Windows
// path); the paper is 58 × 40 mm at 203 dpi unless given. A printer of that
// name is replaced.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/harness.h"

namespace {

using namespace morvane::platform;

// A number above zero, or none.
bool positive(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && out > 0;
}

}  // namespace

int main(int argc, char** argv) {
  set_command_line(argc, argv);
  const std::vector<std::string> args(command_line().begin() + 1, command_line().end());
  TestPrinterPaper paper;
  double dpi = 203;
  const bool sized = args.size() == 5 && positive(args[2], paper.width_mm) && positive(args[3], paper.height_mm) &&
                     positive(args[4], dpi);
  if (!(args.size() == 2 || sized) || args[0].empty() || args[1].empty()) {
    std::fprintf(stderr, "usage: wine_printer NAME OUTPUT [WIDTH_MM HEIGHT_MM DPI]\n");
    return 2;
  }
  paper.name = args[0];
  paper.output = args[1];
  paper.dpi = static_cast<int>(dpi);
  paper.lasting = true;
  auto printer = install_test_printer(paper);
  if (!printer) {
    std::fprintf(stderr, "wine_printer: %s\n", printer.error().text().c_str());
    return 1;
  }
  return 0;
}
