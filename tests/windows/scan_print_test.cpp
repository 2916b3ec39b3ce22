// A WB scan through the whole Windows program: the scanner's keys (SendInput
// at scanner speed) reach the program's low-level hook, the item is found in
// the WB database at the standard place, and its cell comes out of the
// Windows printer as one page, with its statistics row.
#include <gtest/gtest.h>

#include "core/stats_event.h"
#include "program_fixture.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

class WindowsProgramScan : public WindowsProgram {};

TEST_F(WindowsProgramScan, AScannedItemInAcceptancePrintsItsCellAndWritesItsRow) {
  const std::string code = "4607123456";
  write_wb_database(accepted_just_now(code, 315));
  start_program();
  ASSERT_TRUE(scanning_with_the_database()) << invoke("get_state").dump();

  const std::vector<StatsRow> rows = scan_until_printed(code);
  ASSERT_FALSE(rows.empty()) << "the scan wrote no statistics row";
  // A WB label carries its cell as its full address too.
  EXPECT_EQ(rows.back(), (StatsRow{code_hash(code), "315", "printed", "", 0, printer_, "wb", "315"}));

  expect_one_label_page("315");
}

}  // namespace
}  // namespace morvane::testing
