// A WB scan through the whole Windows program: the scanner's keys (SendInput
// at scanner speed) reach the program's low-level hook, the item is found in
// the WB database at the standard place, and its cell comes out of the
// Windows printer as one page, with its statistics row.
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace morvane::testing {
namespace {

class WindowsProgramScan : public WindowsProgram {};

TEST_F(WindowsProgramScan, AScannedItemInAcceptancePrintsItsCellAndWritesItsRow) {
  const std::string code = "4607123456";
  write_wb_database(accepted_just_now(code, 315));
  start_program();
  ASSERT_NO_FATAL_FAILURE(expect_scan_prints(code, "315"));
  expect_one_label_page("315");
}

}  // namespace
}  // namespace morvane::testing
