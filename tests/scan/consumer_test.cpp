// The scan consumer's pre-checks, with the real Core, statistics and events.
#include <gtest/gtest.h>

#include <sodium.h>

#include <thread>

#include "core/recent_scans.h"
#include "core/stats_event.h"
#include "platform/keyboard.h"
#include "platform/sim/keyboard_feed.h"
#include "platform/sim/keyboard_sim.h"
#include "scan/decision_log.h"
#include "scan/scan_consumer.h"
#include "scan/scan_hook.h"
#include "scan_fixture.h"
#include "stats/stats_store.h"
#include "wbdb/wb_database.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::row_of;
using testing::StatsRow;
using testing::untimed;

// Feeds codes to `consume_scan` on a real core and checks the rows, statuses, events, remembered
// codes and scan numbers it leaves. A scan stopped by a pre-check writes its row without taking a
// number; one that passes gets the next number and a worker, which ends as not found because there
// is no WB database. Workers finish on their own time, so tests call `settle()` before reading
// their results. `ScannerTest` puts the keyboard hook in front of the same path.
class ConsumerTest : public testing::ScanFixture {
 protected:
  std::uint64_t scans_numbered() const {
    std::lock_guard lock(core_->scan_order.mutex);
    return core_->scan_order.value.scan_counter;
  }
  // Waits until the workers of every numbered scan have applied a result.
  void settle() {
    // Equal counters alone are not enough: `draining` must be false too, so that no thread is
    // still applying results. The lock is taken anew for each poll, which lets workers take it in
    // between. A timeout fails the test but only leaves this method.
    ASSERT_TRUE(eventually([&] {
      std::lock_guard lock(core_->scan_order.mutex);
      return core_->scan_order.value.applied_counter == core_->scan_order.value.scan_counter &&
             !core_->scan_order.value.draining;
    }));
  }
  std::size_t rows_with(std::string_view result) const {
    std::size_t n = 0;
    for (const auto& r : rows()) n += r.result == result;
    return n;
  }
};

TEST_F(ConsumerTest, MandatoryUpdateSkipsTheScan) {
  {
    // Released at the end of the block, because `consume_scan` has to read the update state
    // itself.
    std::lock_guard lock(core_->update.mutex);
    core_->update.value = UpdateInfo{"3.0.0", "", true, false, "downloading", ""};
  }
  consume_scan(core_, " 2000111 ");
  EXPECT_EQ(rows(), (std::vector{row_of({.code = "2000111",  // trimmed
                                           .result = "skipped",
                                           .error = "Нужно обновить программу",
                                           .marketplace = "wb"})}));
  auto s = wb_status();
  ASSERT_TRUE(s);
  EXPECT_EQ(untimed(*s), (MarketplaceStatus{"denied", "", "Скан пропущен",
                                            "Нужно обновить программу — нажмите «Обновить» вверху", ""}));
  // The status comes before the statistics event, and no searching status precedes them.
  EXPECT_EQ(event_names(), (std::vector<std::string>{"status", "stats-changed"}));
  EXPECT_EQ(scans_numbered(), 0u);
}

TEST_F(ConsumerTest, DatabaseWithoutAcceptanceMarkStopsEveryScan) {
  {
    std::lock_guard lock(core_->db_problem.mutex);
    core_->db_problem.value = kWbDbNoMark;
  }
  consume_scan(core_, "2000111");
  consume_scan(core_, "2000111");  // not a repeat: the first never reached the repeat test
  const StatsRow stopped = row_of({.code = "2000111", .result = "skipped", .error = kWbDbNoMark, .marketplace = "wb"});
  EXPECT_EQ(rows(), (std::vector{stopped, stopped}));
  auto s = wb_status();
  ASSERT_TRUE(s);
  EXPECT_EQ(untimed(*s), (MarketplaceStatus{"skipped", "", "Скан пропущен для безопасности",
                                            "Версия базы WB не позволяет отличить приёмку от выдачи. Обновите "
                                            "WB_PVZ или напечатайте ячейку вручную",
                                            ""}));
  EXPECT_EQ(scans_numbered(), 0u);
  // A stopped scan is not remembered, so scanning the same parcel again once the problem is gone
  // does not count as a repeat.
  std::lock_guard lock(core_->seen.mutex);
  EXPECT_TRUE(core_->seen.value.empty());
}

TEST_F(ConsumerTest, RepeatWithinTheIntervalMeasuredFromTheLastScan) {
  // The fake clock makes the limits exact. Scans come at 0, 3, 6 and 11 s with an interval of 5 s.
  // The one at 6 s is a repeat only because it is measured from 3 s; measured from the first scan
  // it would be 6 s old and pass. At 11 s the gap is exactly 5 s and a new worker starts.
  testing::FakeMonoClock clock;
  with_settings([](Settings& s) { s.duplicates = 5; });
  consume_scan(core_, "2000111");  // a worker starts: there is no WB database
  clock.advance(3s);
  consume_scan(core_, "2000111");  // repeat
  clock.advance(3s);
  consume_scan(core_, "2000111");  // repeat again: the interval counts from the last scan
  clock.advance(5s);
  consume_scan(core_, "2000111");  // exactly 5 s: not a repeat
  EXPECT_EQ(scans_numbered(), 2u);
  // The not-found rows are written by workers, so they can be counted only after this wait.
  settle();
  EXPECT_EQ(rows_with("repeat"), 2u);
  EXPECT_EQ(rows_with("not_found"), 2u);
  for (const auto& row : rows()) {
    if (row.result == "repeat") {
      EXPECT_EQ(row, row_of({.code = "2000111", .result = "repeat", .repeat = true, .marketplace = "wb"}));
    }
  }
  // The last status is the second worker's; the repeat status came before it.
  bool saw_repeat = false;
  // The current status has been overwritten by a later worker, so the repeat is looked up in the
  // recorded events.
  for (const auto& e : status_events())
    if (e["status"]["kind"] == "repeat") {
      saw_repeat = true;
      EXPECT_EQ(e["status"]["title"], "Повторный скан пропущен");
      EXPECT_EQ(e["status"]["detail"], "Тот же товар отсканирован ещё раз");
      EXPECT_EQ(e["marketplace"], "wb");
    }
  EXPECT_TRUE(saw_repeat);
}

TEST_F(ConsumerTest, ZeroIntervalNeverRepeatsButRefreshesTheEntry) {
  testing::FakeMonoClock clock;
  with_settings([](Settings& s) { s.duplicates = 0; });
  consume_scan(core_, "2000111");
  clock.advance(1s);
  consume_scan(core_, "2000111");
  EXPECT_EQ(scans_numbered(), 2u);
  // The entry holds the time of the second scan, not the first. If the interval is raised later,
  // it is thus measured from the latest scan. Keys join marketplace and code with a bar.
  std::lock_guard lock(core_->seen.mutex);
  EXPECT_EQ(core_->seen.value.at("wb|2000111"), clock.now());
}

TEST_F(ConsumerTest, EntriesSixHundredSecondsOldAreForgotten) {
  testing::FakeMonoClock clock;
  {
    // Entries are planted around the limit: an age of exactly 600 s is dropped, 599 s is kept, and
    // a time in the future has a negative age and is kept as well. One WB scan clears old entries
    // of other marketplaces too.
    std::lock_guard lock(core_->seen.mutex);
    core_->seen.value["ozon|old"] = clock.now() - 600s;
    core_->seen.value["ozon-event|young"] = clock.now() - 599s;
    core_->seen.value["ozon|future"] = clock.now() + 10s;
  }
  consume_scan(core_, "2000111");
  std::lock_guard lock(core_->seen.mutex);
  EXPECT_FALSE(core_->seen.value.contains("ozon|old"));
  EXPECT_TRUE(core_->seen.value.contains("ozon-event|young"));
  EXPECT_TRUE(core_->seen.value.contains("ozon|future"));
  EXPECT_TRUE(core_->seen.value.contains("wb|2000111"));
}

TEST_F(ConsumerTest, SearchingStatusThenAWorkerWithTheNextNumber) {
  consume_scan(core_, "2000111");
  consume_scan(core_, "2000222");
  EXPECT_EQ(scans_numbered(), 2u);
  // The first status event belongs to the first scan and is sent before its worker has a result.
  // The detail shows only the last four digits: 2000111 becomes 0111.
  auto first = status_events().at(0)["status"];
  EXPECT_EQ(first["kind"], "searching");
  EXPECT_EQ(first["cell"], "");
  EXPECT_EQ(first["title"], "Ищу ячейку…");
  EXPECT_EQ(first["detail"], "ШК …0111");
  settle();
  // No WB database is known: both end as not found, in scan order.
  auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  // Two workers may finish in either order, yet the rows must follow the scan order. Rows carry a
  // hash of the code, so the expected code is hashed for the comparison.
  EXPECT_EQ(r[0].code_hash, code_hash("2000111"));
  EXPECT_EQ(r[1].code_hash, code_hash("2000222"));
  EXPECT_EQ(r[0].error, kWbDbNotFound);
}

TEST_F(ConsumerTest, CornerQrCodeIsDecodedAndLogged) {
  // libsodium must be initialised before use. The call returns 1 when that was already done, so
  // any value from 0 up is success.
  ASSERT_GE(sodium_init(), 0);
  unsigned char bytes[] = {0x00, 0x01, 0x0A, 0x5C, 0x4A, 0xCB, 0x3F, 0x77};  // 1144009706303, a check byte
  char b64[32];
  // Eight bytes make 11 characters without padding, plus the closing NUL, which fits the 32-byte
  // buffer.
  sodium_bin2base64(b64, sizeof b64, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  std::string received = std::string("*") + b64;
  consume_scan(core_, received);
  settle();
  auto entries = log_entries();
  ASSERT_EQ(entries.size(), 1u);  // no lookup ran: there is no WB database
  // The log shortens the decoded number to its last four digits and its length, but keeps the
  // received text whole, star included.
  EXPECT_EQ(entries[0], "…6303 (13 зн.)\tКОД ИЗ УГЛОВОГО QR " + received);
  // The row is stored under the decoded number, not under the text that was scanned.
  EXPECT_EQ(rows().at(0).code_hash, code_hash("1144009706303"));
}

TEST_F(ConsumerTest, UndecodableStarCodeIsUsedAsItIs) {
  consume_scan(core_, "*");
  consume_scan(core_, "*AB");
  settle();
  // A star code that cannot be decoded leaves no log entry, and the hashes below cover the full
  // text with its star.
  EXPECT_TRUE(log_entries().empty());
  auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].code_hash, code_hash("*"));
  EXPECT_EQ(r[1].code_hash, code_hash("*AB"));
}

TEST(LacksAcceptanceMark, MatchesTheProbeText) {
  // The problem is told apart by its text alone. A missing database must not match, because such
  // scans still go on to a worker, and neither must an empty text, which means no problem.
  EXPECT_TRUE(lacks_acceptance_mark(kWbDbNoMark));
  EXPECT_FALSE(lacks_acceptance_mark(kWbDbNotFound));
  EXPECT_FALSE(lacks_acceptance_mark(""));
}

class ScannerTest : public ConsumerTest {
 protected:
  // The failure switch belongs to the simulation, not to this object, so it is reset here or later
  // tests would fail to start their hooks. Waiting for zero hooks keeps keys of the next test away
  // from this one's scanner.
  void TearDown() override {
    stop_scanner();
    platform::sim::set_hook_install_failure(false);
    EXPECT_TRUE(eventually([] { return platform::sim::installed_hook_count() == 0; }));
  }
};

TEST_F(ScannerTest, AHookThatCannotStartShowsAnError) {
  // Has to be set before the scanner starts, since the hook is installed during the start. The
  // error status then arrives from another thread, hence the wait.
  platform::sim::set_hook_install_failure(true);
  start_scanner(core_);
  ASSERT_TRUE(eventually([&] { return wb_status().has_value(); }));
  auto s = wb_status();
  EXPECT_EQ(s->kind, "error");
  EXPECT_EQ(s->title, "Сканер не запустился");
  EXPECT_EQ(s->detail, "Перезапустите программу. Если ошибка повторится, проверьте защиту Windows и права запуска");
  EXPECT_FALSE(scanner_running());
}

TEST_F(ScannerTest, KeysTypedByTheScannerBecomeALookup) {
  start_scanner(core_);
  // Keys sent before the hook is running would not be seen, so typing waits for it.
  ASSERT_TRUE(eventually([] { return scanner_running(); }));
  for (std::uint32_t vk : {std::uint32_t{'5'}, std::uint32_t{'5'}, std::uint32_t{'5'}, std::uint32_t{'1'},
                          platform::kVkReturn}) {
    // Each key is pressed and then released, as a real scanner does. The final Return ends the
    // code, which gives one scan of 5551.
    platform::sim::inject_key({vk, true, false, 0});
    platform::sim::inject_key({vk, false, false, 0});
  }
  // Hook, consumer and worker run apart from the test, so the row is the sign that the scan went
  // all the way through.
  ASSERT_TRUE(eventually([&] { return rows().size() == 1; }));
  EXPECT_EQ(rows()[0].code_hash, code_hash("5551"));
  EXPECT_EQ(rows()[0].result, "not_found");
  // The consumer's start-up check saw a running hook: no error status was set.
  for (const auto& e : status_events()) EXPECT_NE(e["status"]["kind"], "error");
}

}  // namespace
}  // namespace morvane
