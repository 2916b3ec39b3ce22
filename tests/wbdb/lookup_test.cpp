// The real lookup thread answering real workers' requests on fixture files,
// with the rhythm scaled down. Outcomes never depend on how fast a pass runs:
// where a test needs "before the deadline" the deadline is generous, and
// where it needs "after" the competing time is far longer.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "support/eventually.h"
#include "support/test_world.h"
#include "support/wait_limits.h"
#include "fixtures/wb_fixture.h"
#include "wbdb/wb_lookup.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::wait_limit;
using testing::WbFixture;
using testing::WbGoods;
using testing::WbVariant;

// Writes a fixture database, sends codes through the lookup as workers do and checks the answer's
// cell, skip, reason and details. scan() reads the highest mark so far and then asks; tests that
// change the file in mid-lookup call register_lookup and await_lookup separately, with
// wait_request between them to see the request open. The request map in wb is shared with the
// lookup thread and is read here only under requests_mutex. Timings are set before the scan they
// are meant for, and a change to the fixture reaches the thread only through write() or a direct
// update of the file.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Keeps the order that the tests rely on: a request's deadline (2000 ms) comes before its worker
// gives up (2500 ms), so the thread's answer normally arrives first, and settling (60 ms) spans
// several pass pauses of 10 ms yet ends well inside the deadline.
WbLookupTiming fast_timing() {
  WbLookupTiming t;
  t.request_deadline = 2000ms;
  t.worker_wait = 2500ms;
  t.worker_poll = 20ms;
  t.pass_pause = 10ms;
  t.failed_pause = 10ms;
  t.journal_wait = 50ms;
  t.settle = 60ms;
  return t;
}

class WbLookup : public ::testing::Test {
 protected:
  testing::TestWorld world{false};
  std::string path = world.root() + "/wb_point_db.sqlite";
  std::shared_ptr<WbDatabase> wb;
  WbFixture fixture;

  void SetUp() override {
    wb = make_wb_database(Settings{}, path);
    wb->timing = fast_timing();
  }

  // The thread has gone and left no request behind.
  void TearDown() override {
    EXPECT_TRUE(eventually([&] { return !wb->lookup_running; }));
    std::lock_guard lock(wb->requests_mutex);
    EXPECT_TRUE(wb->requests.empty());
  }

  void write() { ASSERT_EQ(testing::write_wb_fixture(path, fixture), ""); }

  // The uid is the code with "uid-" in front, which is how tests tie rows of the other tables to
  // an item: code "skip" gives "uid-skip". Without a mark, acceptance keeps the default of
  // WbGoods.
  static WbGoods item(const std::string& code, std::int64_t cell, std::optional<std::int64_t> mark) {
    WbGoods g;
    g.item_uid = "uid-" + code;
    g.cell = cell;
    if (mark) g.acceptance = *mark;
    g.status = std::string("GOODS_READY");
    g.scanned_code = code;
    return g;
  }

  WbLookupAnswer scan(const std::string& code) {
    // Taken before the request is made, so that a mark written afterwards can be recognised as
    // newer.
    auto max = wb_previous_max(*wb, path);
    return wb_lookup_scan(wb, code, max);
  }

  // Waits (bounded) until the open request for `code` satisfies `pred`.
  template <class Pred>
  bool wait_request(const std::string& code, Pred pred) {
    return eventually(
        [&] {
          // Locked afresh for each check, so the lookup thread can get at the map between two
          // polls.
          std::lock_guard lock(wb->requests_mutex);
          auto it = wb->requests.find(code);
          return it != wb->requests.end() && pred(it->second);
        },
        wait_limit(20s), 5ms);
  }
};

TEST_F(WbLookup, AcceptedItemPrintsItsCell) {
  fixture.goods = {item("2040000000017", 57, now_ms() - 2000)};
  write();
  auto a = scan("2040000000017");
  ASSERT_TRUE(a.result.cell_to_print);
  EXPECT_EQ(*a.result.cell_to_print, "57");
  EXPECT_FALSE(a.result.reaccept);
  EXPECT_FALSE(a.result.skip);
  EXPECT_EQ(a.result.reason, "");
  EXPECT_EQ(a.result.code, "2040000000017");
  // The mark's age is counted at the lookup, which a loaded machine reaches a
  // second or more after the mark was written two seconds in the past.
  const std::string head = "яч.57 · приёмка · статус GOODS_READY · отметка ";
  ASSERT_EQ(a.details.rfind(head, 0), 0u) << a.details;
  const int seconds = std::stoi(a.details.substr(head.size()));
  EXPECT_GE(seconds, 2) << a.details;
  // The suffix must follow the digits at once: with seconds 2 it has to begin at head.size() + 1.
  EXPECT_EQ(a.details.find(" с назад", head.size()), head.size() + std::to_string(seconds).size()) << a.details;
}

TEST_F(WbLookup, UnknownCodeEndsAtItsDeadline) {
  wb->timing.request_deadline = 300ms;
  fixture.goods = {item("other", 5, now_ms())};
  write();
  auto start = std::chrono::steady_clock::now();
  auto a = scan("2040000000017");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_FALSE(a.result.cell_to_print);
  EXPECT_FALSE(a.result.skip);
  EXPECT_EQ(a.result.reason, "Товар не найден в базе WB");
}

TEST_F(WbLookup, NoPathEndsEveryWaitingRequest) {
  set_wb_db_path(*wb, std::nullopt);
  // std::launch::async gives each worker a thread of its own; deferred calls would run one after
  // another inside get() and never wait together.
  std::vector<std::future<WbLookupAnswer>> workers;
  for (const char* code : {"c1", "c2", "c3"})
    workers.push_back(std::async(std::launch::async, [this, code] { return wb_lookup_scan(wb, code, {}); }));
  for (auto& w : workers) {
    auto a = w.get();
    EXPECT_FALSE(a.result.cell_to_print);
    EXPECT_EQ(a.result.reason, kWbDbNotFound);
  }
}

TEST_F(WbLookup, CodeOfAnotherPickupPoint) {
  fixture.foreign = {{std::string("x"), std::string("2040000000017"), {}}};
  write();
  auto a = scan("2040000000017");
  EXPECT_FALSE(a.result.cell_to_print);
  EXPECT_EQ(a.result.reason, "Товар не относится к этому ПВЗ");
}

TEST_F(WbLookup, PendingWithoutRowWaitsForACell) {
  wb->timing.request_deadline = 300ms;
  // The code stands in the first pending field with no goods row, so there is no cell to print and
  // the wait ends with its own reason.
  fixture.pending = {{std::string("2040000000017"), {}}};
  write();
  auto a = scan("2040000000017");
  EXPECT_FALSE(a.result.cell_to_print);
  EXPECT_EQ(a.result.reason, "WB не успел присвоить ячейку");
}

TEST_F(WbLookup, PendingWithRowPrints) {
  fixture.pending = {{testing::WbValue{}, std::string("2040000000017")}};
  // 86,400,000 ms is a whole day, too old to pass as a fresh mark; it is the pending row, here
  // matched by its second field, that makes this an acceptance.
  fixture.goods = {item("2040000000017", 9, now_ms() - 86'400'000)};
  write();
  auto a = scan("2040000000017");
  ASSERT_TRUE(a.result.cell_to_print);
  EXPECT_NE(a.details.find("· идёт приёмка ·"), std::string::npos) << a.details;
}

TEST_F(WbLookup, OldItemOnTryOnIsSkipped) {
  fixture.goods = {item("2040000000017", 12, now_ms() - 3'600'000)};
  // The second value is the item's uid and links the row to the item. The hour-old mark alone
  // would lead to a reprint, as the next test shows; this row turns it into a skip.
  fixture.try_on_goods = {{"buyer", "uid-2040000000017"}};
  write();
  auto a = scan("2040000000017");
  EXPECT_FALSE(a.result.cell_to_print);
  EXPECT_TRUE(a.result.skip);
  EXPECT_EQ(a.result.reason, "Выдача клиенту");
  EXPECT_EQ(a.result.cell, "12");
  EXPECT_EQ(a.result.mark, "товар принят 60 мин назад");
}

TEST_F(WbLookup, OldItemWithoutSignsIsReaccepted) {
  fixture.goods = {item("2040000000017", 12, now_ms() - 3'600'000)};
  write();
  auto a = scan("2040000000017");
  ASSERT_TRUE(a.result.cell_to_print);
  EXPECT_EQ(*a.result.cell_to_print, "12");
  EXPECT_TRUE(a.result.reaccept);
  EXPECT_FALSE(a.result.skip);
  EXPECT_NE(a.details.find("· повторная приёмка ·"), std::string::npos);
}

TEST_F(WbLookup, ReacceptanceOffSkips) {
  // With reprinting off, an item that has neither a fresh mark nor a sign is skipped; the missing
  // mark leaves result.mark empty.
  wb->reaccept_print = false;
  fixture.goods = {item("2040000000017", 12, std::nullopt)};
  write();
  auto a = scan("2040000000017");
  EXPECT_TRUE(a.result.skip);
  EXPECT_EQ(a.result.reason, "Скан вне приёмки");
  EXPECT_EQ(a.result.mark, "");
}

TEST_F(WbLookup, NewerMarkThanWhenScannedPrints) {
  // The mark is old, but newer than the maximum taken when the scan came in.
  fixture.goods = {item("a", 1, now_ms() - 900'000)};
  write();
  auto before = wb_previous_max(*wb, path);
  ASSERT_TRUE(before);
  auto wait_end = register_lookup(wb, "2040000000017", before);
  ASSERT_TRUE(wait_request("2040000000017", [](const WbLookupRequest&) { return true; }));
  // The mark lies 5 s above the old maximum but nearly 15 minutes in the past (900 s - 5 s = 895
  // s), so only the comparison with `before` can make it an acceptance; the same 5 s appear in the
  // details.
  fixture.goods.push_back(item("2040000000017", 31, *before + 5000));
  write();
  auto a = await_lookup(*wb, "2040000000017", wait_end);
  ASSERT_TRUE(a.result.cell_to_print);
  EXPECT_EQ(*a.result.cell_to_print, "31");
  EXPECT_NE(a.details.find("приёмка, отметка новее прежних"), std::string::npos) << a.details;
  EXPECT_NE(a.details.find("прежний максимум +5 с"), std::string::npos) << a.details;
}

TEST_F(WbLookup, MarkWrittenWhileSettlingPrints) {
  wb->timing.settle = 5000ms;  // far beyond the time the update below takes
  wb->timing.request_deadline = 8000ms;
  wb->timing.worker_wait = 9000ms;
  fixture.goods = {item("2040000000017", 12, now_ms() - 3'600'000)};
  fixture.returned_goods = {"uid-2040000000017"};
  write();
  auto wait_end = register_lookup(wb, "2040000000017", std::nullopt);
  // Once skip is set, the thread has read the old mark and the return and is now settling;
  // updating earlier would test an ordinary first read.
  ASSERT_TRUE(wait_request("2040000000017", [](const WbLookupRequest& r) { return r.skip; }));
  ASSERT_EQ(testing::update_wb_fixture(path, "update goods_in_pick_point set acceptance_unix_timestamp = " +
                                                 std::to_string(now_ms())),
            "");
  auto a = await_lookup(*wb, "2040000000017", wait_end);
  ASSERT_TRUE(a.result.cell_to_print);
  EXPECT_EQ(a.result.reason, "");
  EXPECT_NE(a.details.find("· приёмка ·"), std::string::npos) << a.details;
}

TEST_F(WbLookup, DeadlineSweepLeavesTheFieldsAsTheyStand) {
  wb->timing.settle = 60'000ms;  // never reached
  wb->timing.request_deadline = 400ms;
  fixture.goods = {item("skip", 12, now_ms() - 3'600'000), item("again", 13, now_ms() - 3'600'000)};
  fixture.returned_goods = {"uid-skip"};
  write();
  auto skip = std::async(std::launch::async, [this] { return scan("skip"); });
  auto again = scan("again");
  // A skip candidate keeps its skip; a re-acceptance candidate is not found.
  auto s = skip.get();
  EXPECT_TRUE(s.result.skip);
  EXPECT_EQ(s.result.reason, "Возврат товара");
  EXPECT_EQ(s.result.cell, "12");
  EXPECT_FALSE(again.result.cell_to_print);
  EXPECT_FALSE(again.result.skip);
  EXPECT_EQ(again.result.reason, "Товар не найден в базе WB");
  EXPECT_NE(again.details.find("повторная приёмка"), std::string::npos);
}

TEST_F(WbLookup, SameCodeTwiceSharesOneRequest) {
  fixture.goods = {item("2040000000017", 44, now_ms())};
  write();
  auto first_end = register_lookup(wb, "2040000000017", std::nullopt);
  auto second_end = register_lookup(wb, "2040000000017", 123);
  {
    std::lock_guard lock(wb->requests_mutex);
    ASSERT_EQ(wb->requests.size(), 1u);
    EXPECT_EQ(wb->requests.begin()->second.waiters, 2u);
    EXPECT_FALSE(wb->requests.begin()->second.previous_max);  // the first worker's stays
  }
  // Both workers wait side by side, and collecting the answer in one must not take it from the
  // other.
  auto one = std::async(std::launch::async, [&] { return await_lookup(*wb, "2040000000017", first_end); });
  auto two = await_lookup(*wb, "2040000000017", second_end);
  auto a = one.get();
  ASSERT_TRUE(a.result.cell_to_print);
  ASSERT_TRUE(two.result.cell_to_print);
  EXPECT_EQ(*a.result.cell_to_print, *two.result.cell_to_print);
  // The details contain the mark's age, so equal text points to one shared answer rather than two
  // lookups.
  EXPECT_EQ(a.details, two.details);
}

TEST_F(WbLookup, ManyCodesInOnePass) {
  std::vector<std::string> codes;
  for (int i = 1; i <= 20; ++i) {
    codes.push_back("code-" + std::to_string(i));
    fixture.goods.push_back(item(codes.back(), i, now_ms()));
  }
  write();
  std::vector<std::future<WbLookupAnswer>> workers;
  for (const auto& c : codes)
    workers.push_back(std::async(std::launch::async, [this, c] { return wb_lookup_scan(wb, c, {}); }));
  for (int i = 0; i < 20; ++i) {
    auto a = workers[static_cast<std::size_t>(i)].get();
    ASSERT_TRUE(a.result.cell_to_print) << codes[static_cast<std::size_t>(i)];
    EXPECT_EQ(*a.result.cell_to_print, std::to_string(i + 1));
  }
}

TEST_F(WbLookup, UnreadableFileFailsEveryPass) {
  wb->timing.request_deadline = 300ms;
  for (WbVariant v : {WbVariant::not_sqlite, WbVariant::no_goods_table}) {
    SCOPED_TRACE(static_cast<int>(v));
    fixture.variant = v;
    write();
    auto a = scan("2040000000017");
    EXPECT_FALSE(a.result.cell_to_print);
    EXPECT_EQ(a.result.reason, "Товар не найден в базе WB");
  }
}

TEST_F(WbLookup, MissingColumnFailsUntilTheProbeClearsTheFlag) {
  wb->timing.request_deadline = 300ms;
  fixture.variant = WbVariant::no_acceptance_column;
  fixture.goods = {item("2040000000017", 8, std::nullopt)};
  write();
  // The flag starts out true, so the lookup relies on a column that is not there and no pass gives
  // an answer.
  auto failed = scan("2040000000017");
  EXPECT_FALSE(failed.result.cell_to_print);

  EXPECT_EQ(probe_wb_db(*wb), kWbDbNoMark);
  // The short deadline only bounds the failing passes; the pass that must
  // answer gets the time a loaded machine needs.
  wb->timing.request_deadline = wait_limit(6000ms);
  auto a = scan("2040000000017");
  ASSERT_TRUE(a.result.cell_to_print);
  EXPECT_NE(a.details.find("· в базе WB нет отметки приёмки ·"), std::string::npos) << a.details;
}

TEST_F(WbLookup, JournalHoldsReadingOffForAWhile) {
  fixture.goods = {item("2040000000017", 57, now_ms())};
  fixture.journal = true;
  write();
  // SQLite keeps a rollback journal while a write is in progress, when the database file may be
  // half changed. Here the wait for it outlasts the request, so the row is never used.
  wb->timing.journal_wait = 60'000ms;  // longer than the request lives
  wb->timing.request_deadline = 300ms;
  auto held = scan("2040000000017");
  EXPECT_FALSE(held.result.cell_to_print);
  EXPECT_EQ(held.result.reason, "Товар не найден в базе WB");
}

TEST_F(WbLookup, JournalThatStaysIsReadAfterTheWait) {
  fixture.goods = {item("2040000000017", 57, now_ms())};
  fixture.journal = true;
  write();
  // The 50 ms journal_wait from fast_timing runs out well within the 2000 ms deadline, so a
  // leftover journal delays the answer but does not prevent it.
  auto a = scan("2040000000017");
  ASSERT_TRUE(a.result.cell_to_print);
}

TEST_F(WbLookup, ThreadEndsAndStartsAgain) {
  fixture.goods = {item("2040000000017", 57, now_ms())};
  write();
  ASSERT_TRUE(scan("2040000000017").result.cell_to_print);
  // Without this wait the second scan could be served by the thread that is still running, and
  // starting a new one would go untested.
  ASSERT_TRUE(eventually([&] { return !wb->lookup_running; }));
  ASSERT_TRUE(scan("2040000000017").result.cell_to_print);
}

TEST_F(WbLookup, WorkerWaitEndsBeforeTheDeadline) {
  // Turns the usual order round: the worker gives up after 200 ms, while the request could stay
  // open for a minute, and still has to return the not-found answer.
  wb->timing.worker_wait = 200ms;
  wb->timing.request_deadline = 60'000ms;
  fixture.goods = {item("other", 5, now_ms())};
  write();
  auto a = scan("2040000000017");
  EXPECT_FALSE(a.result.cell_to_print);
  EXPECT_EQ(a.result.reason, "Товар не найден в базе WB");
  // The last worker removed the open request, so the thread ends (TearDown).
}

TEST_F(WbLookup, RegisteringWhileTheThreadEndsIsNeverLost) {
  // Each scan starts as the previous one's thread may be finding nothing
  // open; a lost registration would wait out the worker's time unanswered.
  fixture.goods = {item("2040000000017", 57, now_ms())};
  write();
  wb->timing.pass_pause = 1ms;
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(scan("2040000000017").result.cell_to_print);
  }
}

TEST_F(WbLookup, PreviousMaximum) {
  fixture.goods = {item("a", 1, 1000), item("b", 2, 5000), item("c", 3, std::nullopt)};
  write();
  // The empty mark is ignored: of 1000, 5000 and none the maximum is 5000.
  EXPECT_EQ(wb_previous_max(*wb, path), 5000);
  wb->has_acceptance_column = false;
  EXPECT_FALSE(wb_previous_max(*wb, path));
  wb->has_acceptance_column = true;

  fixture.goods[0].acceptance = std::string("9999");  // a text sorts above numbers
  write();
  // The text "9999" becomes SQLite's maximum, and being no number it yields no value instead of
  // falling back to 5000.
  EXPECT_FALSE(wb_previous_max(*wb, path));
  fixture.variant = WbVariant::not_sqlite;
  write();
  EXPECT_FALSE(wb_previous_max(*wb, path));
}

}  // namespace
}  // namespace morvane
