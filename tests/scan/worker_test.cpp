// Scan workers against a fixture WB database and the real lookup thread.
#include <gtest/gtest.h>

#include "core/stats_event.h"
#include "platform/clock.h"
#include "scan/scan_consumer.h"
#include "scan/scan_worker.h"
#include "scan_fixture.h"
#include "stats/stats_store.h"
#include "wbdb/wb_database.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::row_of;
using testing::untimed;
using testing::WbFixture;
using testing::WbGoods;

// Milliseconds since the epoch, on the clock platform::wall_now gives. The tests subtract an age
// from it, so 5000 means accepted five seconds ago and 172'800'000 means exactly two days (2 ×
// 86'400'000).
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::wall_now().time_since_epoch()).count();
}

// item_uid is built from code before the last line moves code away; in the other order the uid
// would be made from a moved-from string.
WbGoods goods(std::string code, std::string cell, std::int64_t acceptance, std::string status = "GOODS_READY") {
  WbGoods g;
  g.item_uid = "uid-" + code;
  g.cell = std::move(cell);
  g.acceptance = acceptance;
  g.status = std::move(status);
  g.buyer_sid = std::string();
  g.scanned_code = std::move(code);
  return g;
}

class WorkerTest : public testing::ScanFixture {
 protected:
  // Waits until every counted scan has been applied and no drain is running. The scan_counter > 0
  // part matters before the first scan, when 0 == 0 would already look settled. A time-out fails
  // the test but returns only from this helper, so the caller goes on to its own checks.
  void settle() {
    ASSERT_TRUE(eventually([&] {
      std::lock_guard lock(core_->scan_order.mutex);
      auto& o = core_->scan_order.value;
      return o.scan_counter > 0 && o.applied_counter == o.scan_counter && !o.draining;
    }));
  }
  // Returns a copy taken under the lock, so a test can look inside it without holding the mutex.
  std::optional<SkippedScan> skipped() const {
    std::lock_guard lock(core_->skipped.mutex);
    return core_->skipped.value;
  }
  // An empty result means nothing has been stored under "wb" yet, which the test mode case relies
  // on after a would-be print.
  std::optional<LastOperation> last_wb() const {
    std::lock_guard lock(core_->last.mutex);
    auto it = core_->last.value.find("wb");
    if (it == core_->last.value.end()) return std::nullopt;
    return it->second;
  }
};

TEST_F(WorkerTest, JustAcceptedItemIsPrinted) {
  WbFixture f;
  f.goods.push_back(goods("2000111", "57", now_ms() - 5000));
  use_wb_db(f);
  consume_scan(core_, "2000111");
  settle();
  auto jobs = take_jobs();
  // The job is compared whole, so the cell, the code and the unset repeat mark are all pinned for
  // a fresh acceptance.
  EXPECT_EQ(jobs, (std::vector<PrintJob>{{"wb", "2000111", "57", "57", false}}));
  EXPECT_EQ(wb_status()->kind, "queued");
  EXPECT_TRUE(rows().empty());  // the print worker writes the row
  auto log = log_entries();
  ASSERT_EQ(log.size(), 1u);
  // The log shows just the last four characters of the code and its length: 2000111 becomes …0111
  // (7 зн.). Tabs part the fields, and only the beginning of the line is pinned.
  EXPECT_TRUE(log[0].starts_with("…0111 (7 зн.)\tПЕЧАТЬ яч.57\tяч.57 · приёмка · статус GOODS_READY")) << log[0];
  EXPECT_TRUE(beeped(0));
}

TEST_F(WorkerTest, OldItemStillInThePointIsPrintedAsReacceptance) {
  WbFixture f;
  // The status is the same GOODS_READY as for a fresh item, so the two-day age alone has to turn
  // this print into a repeat.
  f.goods.push_back(goods("2000333", "12", now_ms() - 172'800'000));
  use_wb_db(f);
  consume_scan(core_, "2000333");
  settle();
  auto jobs = take_jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].repeat);
  EXPECT_EQ(jobs[0].cell, "12");
  auto log = log_entries();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("…0333 (7 зн.)\tПЕЧАТЬ яч.12 (повторная приёмка)\tяч.12 · повторная приёмка"))
      << log[0];
}

TEST_F(WorkerTest, ReturnedItemIsSkippedAndCanBePrintedByHand) {
  WbFixture f;
  // Same age as the item printed again above; here the RETURNED status is what stops the print.
  f.goods.push_back(goods("2000444", "31", now_ms() - 172'800'000, "RETURNED"));
  use_wb_db(f);
  consume_scan(core_, "2000444");
  settle();
  EXPECT_TRUE(take_jobs().empty());
  // No job goes out, so no print worker will write a row; applying the scan has to record it.
  EXPECT_EQ(rows(), (std::vector{row_of(
                        {.code = "2000444", .cell = "31", .result = "skipped", .error = "Возврат товара", .marketplace = "wb"})}));
  auto s = wb_status();
  ASSERT_TRUE(s);
  // The "2 дн." comes from the fixture's acceptance time: 172'800'000 / 86'400'000 = 2.
  EXPECT_EQ(untimed(*s), (MarketplaceStatus{"skipped", "31", "Печать пропущена",
                                            "Возврат товара · товар принят 2 дн. назад — можно напечатать вручную", ""}));
  ASSERT_TRUE(skipped());
  EXPECT_EQ(skipped()->code, "2000444");
  EXPECT_EQ(skipped()->cell, "31");
  ASSERT_TRUE(last_wb());
  EXPECT_EQ(last_wb()->full_address, "31");
  EXPECT_EQ(event_names().back(), "stats-changed");
  auto log = log_entries();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("…0444 (7 зн.)\tПРОПУСК — Возврат товара\tяч.31")) << log[0];
}

TEST_F(WorkerTest, ItemOfAnotherPointIsNotFoundWithABeepAndClearsTheSkippedScan) {
  {
    // Planted so that the check for an empty skipped scan below proves a clearing. The block gives
    // the mutex back before skipped() locks it again.
    std::lock_guard lock(core_->skipped.mutex);
    core_->skipped.value = SkippedScan{"1999", "5"};
  }
  WbFixture f;
  f.foreign.push_back({std::string("2000555"), std::monostate{}, std::monostate{}});
  use_wb_db(f);
  consume_scan(core_, "2000555");
  settle();
  EXPECT_EQ(rows(), (std::vector{row_of({.code = "2000555",
                                           .result = "not_found",
                                           .error = "Товар не относится к этому ПВЗ",
                                           .marketplace = "wb"})}));
  auto s = wb_status();
  ASSERT_TRUE(s);
  EXPECT_EQ(untimed(*s), (MarketplaceStatus{"notfound", "", "Товар не относится к этому ПВЗ", "ШК …0555", ""}));
  EXPECT_TRUE(beeped(1));
  EXPECT_FALSE(skipped());
  EXPECT_TRUE(log_entries().at(0).starts_with("…0555 (7 зн.)\tПРОПУСК — Товар не относится к этому ПВЗ\t"))
      << log_entries().at(0);
}

TEST_F(WorkerTest, NoDatabaseIsNotFoundWithoutALogLine) {
  // use_wb_db is not called here, so the lookup has no database to read. The same text must reach
  // both the row and the status title.
  consume_scan(core_, "2000666");
  settle();
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].error, kWbDbNotFound);
  EXPECT_EQ(wb_status()->title, kWbDbNotFound);
  EXPECT_TRUE(beeped(1));
  EXPECT_TRUE(log_entries().empty());
}

TEST_F(WorkerTest, TestModeReportsInsteadOfPrinting) {
  with_settings([](Settings& s) { s.test_mode = true; });
  WbFixture f;
  f.goods.push_back(goods("2000111", "57", now_ms() - 5000));
  f.goods.push_back(goods("2000444", "31", now_ms() - 172'800'000, "RETURNED"));
  f.foreign.push_back({std::string("2000555"), std::monostate{}, std::monostate{}});
  use_wb_db(f);
  consume_scan(core_, "2000111");
  settle();
  EXPECT_TRUE(take_jobs().empty());
  // A would-be print leaves no last operation, while the skipped item further down does set one.
  EXPECT_FALSE(last_wb());
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].result, "test");
  // In test mode the error column carries the verdict that would have applied, even for an item
  // with nothing wrong.
  EXPECT_EQ(rows()[0].error, "напечаталось бы — идёт приёмка");
  consume_scan(core_, "2000444");
  settle();
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[1].error, "печать пропущена — Возврат товара · товар принят 2 дн. назад");
  EXPECT_EQ(wb_status()->kind, "test");
  ASSERT_TRUE(skipped());  // still offered for printing by hand
  ASSERT_TRUE(last_wb());
  EXPECT_EQ(last_wb()->cell, "31");
  // A failed lookup is reported the same way as outside test mode.
  consume_scan(core_, "2000555");
  settle();
  ASSERT_EQ(rows().size(), 3u);
  EXPECT_EQ(rows()[2].result, "not_found");
  EXPECT_EQ(wb_status()->kind, "notfound");
  EXPECT_TRUE(beeped(1));
  EXPECT_FALSE(skipped());
}

TEST_F(WorkerTest, SameCodeTwiceJoinsOneRequestAndBothApply) {
  // With duplicates at 0, both back-to-back scans of one code must end as jobs of their own.
  with_settings([](Settings& s) { s.duplicates = 0; });
  WbFixture f;
  f.goods.push_back(goods("2000777", "8", now_ms() - 1000));
  use_wb_db(f);
  consume_scan(core_, "2000777");
  consume_scan(core_, "2000777");
  settle();
  auto jobs = take_jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].cell, "8");
  EXPECT_EQ(jobs[1].cell, "8");
  EXPECT_EQ(log_entries().size(), 2u);
  // Once both scans are applied, the shared request must be gone from the table as well.
  std::lock_guard lock(core_->wb->requests_mutex);
  EXPECT_TRUE(core_->wb->requests.empty());
}

TEST_F(WorkerTest, LineBreaksFromTheDatabaseStayOnOneLogLine) {
  WbFixture f;
  // The status imitates a second log line with its own time stamp. The line break has to become a
  // space, giving "X 2026-01-01…", while the tab stays.
  f.goods.push_back(goods("2000888", "9", now_ms() - 172'800'000, "X\n2026-01-01 00:00:00\tforged"));
  use_wb_db(f);
  consume_scan(core_, "2000888");
  settle();
  auto log = log_entries();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("статус X 2026-01-01 00:00:00\tforged"), std::string::npos) << log[0];
}

// A print that request_print refuses is recorded, not lost.
TEST_F(WorkerTest, RefusedPrintIsRecordedAsSkipped) {
  // The result goes straight to apply_scan_result, so neither a database nor a lookup plays a part
  // in the refusal.
  WbLookupResult print;
  print.code = "2000999";
  print.cell_to_print = "44";
  struct Case {
    bool mandatory;
    std::string error;
    std::string detail;
  };
  const Case cases[] = {
      {true, "нужно обновить программу", "Нужно обновить программу"},
      {false, "Очередь печати заполнена (100 заданий). Проверьте принтер и повторите позже",
       "Очередь печати заполнена (100 заданий). Проверьте принтер и повторите позже"},
  };
  for (const auto& c : cases) {
    {
      // Each case sets both the update and the queue length, so exactly one reason for refusal
      // holds: a mandatory update with an empty queue, then no update with 100 jobs.
      std::lock_guard lock(core_->update.mutex);
      if (c.mandatory) core_->update.value = UpdateInfo{"3.0.0", "", true, false, "ready", ""};
      else core_->update.value.reset();
    }
    core_->queue_len = c.mandatory ? 0 : 100;
    // Rows pile up over the cases, so the count is taken anew: 0 to 1, then 1 to 2.
    std::size_t before = rows().size();
    apply_scan_result(*core_, print);
    auto r = rows();
    ASSERT_EQ(r.size(), before + 1);
    EXPECT_EQ(r.back(),
              row_of({.code = "2000999", .cell = "44", .result = "skipped", .error = c.error, .marketplace = "wb"}));
    auto s = wb_status();
    ASSERT_TRUE(s);
    EXPECT_EQ(untimed(*s), (MarketplaceStatus{"denied", "44", "Печать пропущена", c.detail, ""}));
    EXPECT_EQ(event_names().back(), "stats-changed");
  }
  // The length was set by hand with no jobs behind it, so it goes back to zero before the fixture
  // is torn down.
  core_->queue_len = 0;
}

}  // namespace
}  // namespace morvane
