// A WB scan through the whole Windows program: the scanner's keys (SendInput
// at scanner speed) reach the program's low-level hook, the item is found in
// the WB database at the standard place, and its cell comes out of the
// Windows printer as one page, with its statistics row.
#include <gtest/gtest.h>

#include <chrono>

#include "core/stats_event.h"
#include "program_fixture.h"
#include "support/eventually.h"
#include "support/scanner_keys.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

class WindowsProgramScan : public WindowsProgram {};

TEST_F(WindowsProgramScan, AScannedItemInAcceptancePrintsItsCellAndWritesItsRow) {
  const std::string code = "4607123456";
  WbGoods item;
  item.item_uid = std::string("e2e-item-1");
  item.cell = std::int64_t{315};
  item.status = std::string("GOODS_READY");
  item.scanned_code = code;
  // Accepted just now: the mark is inside the acceptance window.
  item.acceptance = std::int64_t{std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count()};
  WbFixture wb;
  wb.goods.push_back(item);
  write_wb_database(wb);
  start_program();

  ASSERT_TRUE(state_becomes([&](const nlohmann::json& s) {
    return s["scanning"] == true && s["dbProblem"] == "" && s["dbPath"] != "";
  })) << invoke("get_state").dump();

  // A pause above 50 ms that the loaded machine forces between two keys
  // splits the code, and its parts end as "not found" rows at their
  // deadline: such a try is typed again.
  const auto keys = scanner_keys(code);
  std::vector<StatsRow> rows;
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto typed = platform::type_keys(keys, 1ms);
    ASSERT_TRUE(typed.has_value()) << typed.error().text();
    const std::size_t before = rows.size();
    rows = wait_for_rows(before + 1);
    if (rows.size() > before && rows.back().result == "printed") break;
    (void)eventually([&] { return (rows = stats_rows()).size() > before && rows.back().result == "printed"; },
                     wait_limit(10s), 100ms);
    if (!rows.empty() && rows.back().result == "printed") break;
  }
  ASSERT_FALSE(rows.empty()) << "the scan wrote no statistics row";
  // A WB label carries its cell as its full address too.
  EXPECT_EQ(rows.back(), (StatsRow{code_hash(code), "315", "printed", "", 0, printer_, "wb", "315"}));

  expect_one_label_page("315");
}

}  // namespace
}  // namespace morvane::testing
