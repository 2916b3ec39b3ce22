// The decision for one request as the pure function it is: a table of rows
// and settings against the outcome, the texts and the settle rhythm.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "wbdb/wb_classify.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

// Drives classify_request, which decides for one scanned code whether its cell is printed, the
// scan is skipped or the request goes on waiting. A Pass bundles the request, the database
// snapshot and the settings; a test changes them, calls run() and reads the outcome from the
// request. The request lives on between runs, so repeated runs act as successive polling passes. A
// row must first be seen unchanged in two passes, and an outcome without acceptance evidence then
// has to settle for a while before it ends the request. Times are kept on two clocks: UTC
// milliseconds for marks, a monotonic clock for settling.
constexpr std::int64_t kNow = 1'700'000'000'000;
const std::string kCode = "2041234567890";

struct Pass {
  WbLookupRequest request;
  LookupSnapshot snap;
  ClassifyInputs in;

  // The defaults describe a clear acceptance: the mark is 12 s old within a window of 120 s, and 3
  // s newer than the previous maximum of 15 s ago. Tests then take away or alter what they are
  // about.
  Pass() {
    WbGoodsRow row;
    row.item_uid = "U1";
    row.cell = "57";
    row.acceptance = kNow - 12'000;
    row.status = "GOODS_READY";
    snap.rows[kCode] = row;
    snap.signs_read = true;
    request.previous_max = kNow - 15'000;
    in.now_utc_ms = kNow;
    in.now = platform::MonoTime{} + 1000s;
    in.acceptance_window = 120;
  }
  // Indexing inserts a missing key, as the constructor relies on, so calling this after
  // rows.clear() would bring back an empty row.
  WbGoodsRow& row() { return snap.rows[kCode]; }
  // As if an earlier pass had seen the same row.
  void seen_before() { request.seen_row = WbSeenRow{row().item_uid, cell_number(row().cell)}; }
  void run() { classify_request(kCode, request, snap, in); }
};

// `prints` and `skip` are both false for a re-acceptance that is still settling. `mark` is filled
// for skipped scans whose row has an acceptance mark, and empty otherwise.
struct DecisionCase {
  const char* name;
  std::function<void(Pass&)> setup;
  bool prints;
  bool skip;
  const char* reason;  // request reason after the pass (skips) or unchanged
  const char* details;
  const char* mark;
};

// Pass does not set a reason, so this is the text a new request starts with. Rows that expect it
// show that the outcome left the reason alone.
const char* const kUnchanged = "Товар не найден в базе WB";

const DecisionCase kDecisions[] = {
    {"acceptance in window", [](Pass&) {}, true, false, kUnchanged,
     "яч.57 · приёмка · статус GOODS_READY · отметка 12 с назад · прежний максимум +3 с · "
     "выдачи и возврата нет",
     ""},
    {"filter off prints even on try-on",
     [](Pass& p) {
       // With the filter off, the try-on sign no longer blocks printing, yet the details still
       // report it.
       p.in.acceptance_only = false;
       p.snap.try_on_items.insert("U1");
     },
     true, false, kUnchanged,
     "яч.57 · фильтр приёмки выключен · статус GOODS_READY · отметка 12 с назад · прежний максимум +3 с · "
     "клиент на примерке",
     ""},
    {"no acceptance column",
     [](Pass& p) {
       // previous_max is still set from the constructor, but the details call it unknown: the
       // difference needs a mark to compare with.
       p.in.has_acceptance_column = false;
       p.row().acceptance.reset();
     },
     true, false, kUnchanged,
     "яч.57 · в базе WB нет отметки приёмки · статус GOODS_READY · отметка нет · прежний максимум "
     "неизвестен · выдачи и возврата нет",
     ""},
    {"pending wins over an old mark",
     [](Pass& p) {
       // The mark is a day old, far outside the 120 s window, and there is no maximum to be newer
       // than, so `pending` alone accounts for the print.
       p.request.pending = true;
       p.row().acceptance = kNow - 86'400'000;
       p.request.previous_max.reset();
     },
     true, false, kUnchanged,
     "яч.57 · идёт приёмка · статус GOODS_READY · отметка 86400 с назад · прежний максимум неизвестен · "
     "выдачи и возврата нет",
     ""},
    {"old mark newer than the previous maximum",
     [](Pass& p) {
       // At 1000 s the mark is outside the window. It is 500 ms newer than the maximum, which is
       // enough to print although the text, in whole seconds, shows +0.
       p.row().acceptance = kNow - 1'000'000;
       p.request.previous_max = kNow - 1'000'500;
     },
     true, false, kUnchanged,
     "яч.57 · приёмка, отметка новее прежних · статус GOODS_READY · отметка 1000 с назад · прежний "
     "максимум +0 с · выдачи и возврата нет",
     ""},
    {"item on try-on is an issue",
     [](Pass& p) {
       // The mark equals the previous maximum and so is not newer, and 600 s is outside the
       // window. With no acceptance evidence left, the try-on sign decides.
       p.row().acceptance = kNow - 600'000;
       p.request.previous_max = kNow - 600'000;
       p.snap.try_on_items.insert("U1");
     },
     false, true, "Выдача клиенту",
     "яч.57 · Выдача клиенту · статус GOODS_READY · отметка 600 с назад · прежний максимум +0 с · "
     "клиент на примерке",
     "товар принят 10 мин назад"},
    {"buyer on try-on is an issue",
     [](Pass& p) {
       // Here the buyer matches and not the item. Without an acceptance mark there is no age to
       // tell, so the mark text stays empty.
       p.row().acceptance.reset();
       p.row().buyer_sid = "B7";
       p.snap.try_on_buyers.insert("B7");
     },
     false, true, "Выдача клиенту",
     "яч.57 · Выдача клиенту · статус GOODS_READY · отметка нет · прежний максимум неизвестен · "
     "клиент на примерке",
     ""},
    {"returned item",
     [](Pass& p) {
       // The difference is -7,200,000 + 15,000 = -7,185,000 ms, shown as -7185 s.
       p.row().acceptance = kNow - 7'200'000;
       p.snap.returned_items.insert("U1");
     },
     false, true, "Возврат товара",
     "яч.57 · Возврат товара · статус GOODS_READY · отметка 7200 с назад · прежний максимум -7185 с · "
     "возврат",
     "товар принят 2 ч назад"},
    {"another status is a return, case matters",
     [](Pass& p) {
       // Nothing is in returned_items; the status differing from "GOODS_READY" in case alone makes
       // this a return.
       p.row().acceptance.reset();
       p.row().status = "goods_ready";
     },
     false, true, "Возврат товара",
     "яч.57 · Возврат товара · статус goods_ready · отметка нет · прежний максимум неизвестен · возврат",
     ""},
    {"no evidence, re-acceptance off",
     [](Pass& p) {
       // Without a mark or any sign the scan would become a re-acceptance, as in the last row;
       // with that setting off it is skipped.
       p.row().acceptance.reset();
       p.in.reaccept_print = false;
     },
     false, true, "Скан вне приёмки",
     "яч.57 · Скан вне приёмки · статус GOODS_READY · отметка нет · прежний максимум неизвестен · "
     "выдачи и возврата нет",
     ""},
    {"unread signs never re-accept",
     [](Pass& p) {
       // An empty status does not count as another status, so this is not a return; it is shown as
       // a dash. The age of 129,600 s is one and a half days and rounds to 2.
       p.row().acceptance = kNow - 129'600'000;
       p.row().status = "";
       p.snap.signs_read = false;
     },
     false, true, "Скан вне приёмки",
     "яч.57 · Скан вне приёмки · статус — · отметка 129600 с назад · прежний максимум -129585 с · выдачи "
     "и возврата нет (признаки выдачи не прочитаны)",
     "товар принят 2 дн. назад"},
    {"empty buyer is never on try-on",
     [](Pass& p) {
       // The row has no buyer. An empty entry in the set must not match it, or goods without a
       // buyer would all look handed out.
       p.row().acceptance.reset();
       p.snap.try_on_buyers.insert("");
     },
     false, false, kUnchanged,
     "яч.57 · повторная приёмка · статус GOODS_READY · отметка нет · прежний максимум неизвестен · "
     "выдачи и возврата нет",
     ""},
};

TEST(ClassifyDecision, TableOfOutcomes) {
  for (const auto& c : kDecisions) {
    SCOPED_TRACE(c.name);
    Pass p;
    c.setup(p);
    // Must follow setup, since it copies the item and cell as they are now. Without it the single
    // run below would merely record the row and decide nothing.
    p.seen_before();
    p.run();
    EXPECT_EQ(p.request.cell_to_print.has_value(), c.prints);
    if (c.prints) {
      EXPECT_EQ(*p.request.cell_to_print, "57");
      EXPECT_TRUE(p.request.done);
    } else {
      // Non-printing outcomes settle first.
      EXPECT_FALSE(p.request.done);
      EXPECT_TRUE(p.request.settle_deadline.has_value());
    }
    EXPECT_EQ(p.request.skip, c.skip);
    EXPECT_EQ(p.request.reason, c.reason);
    EXPECT_EQ(p.request.details, c.details);
    EXPECT_EQ(p.request.mark, c.mark);
    // The request's own cell is filled for skipped scans; a printed one travels in cell_to_print.
    EXPECT_EQ(p.request.cell, c.skip ? "57" : "");
  }
}

TEST(ClassifyDecision, WindowEndsAreIncluded) {
  struct {
    std::int64_t age_ms;
    bool in_window;
  } cases[] = {{600'000, true}, {600'001, false}, {-900'000, true}, {-900'001, false}, {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age_ms);
    Pass p;
    p.in.acceptance_window = 600;
    p.row().acceptance = kNow - c.age_ms;
    // Without a maximum the mark cannot count as newer than earlier ones, so the window alone
    // decides. With a window of 600 s, an age of 600,000 ms is still in and 600,001 is out; a mark
    // up to 900 s ahead of the clock is accepted too.
    p.request.previous_max.reset();
    p.seen_before();
    p.run();
    EXPECT_EQ(p.request.cell_to_print.has_value(), c.in_window);
  }
}

TEST(ClassifyDecision, FirstSightingDecidesNothingAndACellChangeNeedsAnotherPass) {
  Pass p;
  p.run();
  EXPECT_FALSE(p.request.done);
  EXPECT_EQ(p.request.seen_row, (WbSeenRow{"U1", 57}));
  EXPECT_TRUE(p.request.details.empty());

  // The row now differs from the remembered {U1, 57}, so this pass only replaces it with {U1, 58}.
  // The third pass finds it unchanged and prints the new cell.
  p.row().cell = "58";  // WB moved the item before the second pass
  p.run();
  EXPECT_FALSE(p.request.done);
  EXPECT_EQ(p.request.seen_row, (WbSeenRow{"U1", 58}));

  p.run();
  ASSERT_TRUE(p.request.cell_to_print);
  EXPECT_EQ(*p.request.cell_to_print, "58");
}

TEST(ClassifyDecision, AnotherItemUnderTheSameCodeStartsOver) {
  Pass p;
  p.run();
  // The cell stays 57, so a comparison of cells alone would print here for the wrong item.
  p.row().item_uid = "U2";
  p.run();
  EXPECT_FALSE(p.request.done);
  p.run();
  EXPECT_TRUE(p.request.done);
}

// Fractions are cut off, not rounded, and white space is allowed around the number but not inside
// it. Infinite values and those beyond the range of a double are clamped to the limits of the
// 64-bit type; NaN, NULL and other text give 0.
TEST(ClassifyCell, StoredFormsOfTheCellNumber) {
  struct {
    std::optional<std::string> stored;
    std::int64_t number;
  } cases[] = {{"12.9", 12},
               {" 7 ", 7},
               {"\t7\n", 7},
               {"+8", 8},
               {"1e3", 1000},
               {"0", 0},
               {"-5", -5},
               {"abc", 0},
               {"", 0},
               {"7 8", 0},
               {"nan", 0},
               {"inf", std::numeric_limits<std::int64_t>::max()},
               {"-Infinity", std::numeric_limits<std::int64_t>::min()},
               {"1e400", std::numeric_limits<std::int64_t>::max()},
               {std::nullopt, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("NULL"));
    EXPECT_EQ(cell_number(c.stored), c.number);
  }
}

TEST(ClassifyCell, UnusableCellWaitsForWb) {
  for (const char* stored : {"0", "abc", "-3"}) {
    SCOPED_TRACE(stored);
    Pass p;
    p.row().cell = stored;
    // Set beforehand to show that an unusable cell clears it, so that a later usable cell counts
    // as a first sighting. Zero, text that reads as zero and negative numbers are all unusable.
    p.request.seen_row = WbSeenRow{"U1", 5};
    p.run();
    EXPECT_FALSE(p.request.done);
    EXPECT_FALSE(p.request.seen_row);
    EXPECT_EQ(p.request.reason, "WB не успел присвоить ячейку");
  }
  Pass p;
  p.row().cell.reset();
  p.run();
  EXPECT_EQ(p.request.reason, "WB не успел присвоить ячейку");
}

TEST(ClassifyMissingRow, PendingForeignOrNothing) {
  {
    Pass p;
    p.snap.rows.clear();
    p.snap.pending_codes = {"other", kCode};
    p.request.seen_row = WbSeenRow{"U1", 57};
    p.run();
    EXPECT_FALSE(p.request.done);
    EXPECT_TRUE(p.request.pending);
    EXPECT_FALSE(p.request.seen_row);
    EXPECT_EQ(p.request.reason, "WB не успел присвоить ячейку");
  }
  {
    Pass p;
    p.snap.rows.clear();
    // A foreign code ends the request at once, with no settling and nothing to print, while a
    // pending one goes on waiting.
    p.snap.foreign_codes = {kCode};
    p.run();
    EXPECT_TRUE(p.request.done);
    EXPECT_FALSE(p.request.cell_to_print);
    EXPECT_EQ(p.request.reason, "Товар не относится к этому ПВЗ");
  }
  {
    Pass p;
    p.snap.rows.clear();
    // With the code found nowhere, the reason of an earlier pass must survive and not fall back to
    // the initial text.
    p.request.reason = "WB не успел присвоить ячейку";  // from an earlier pass
    p.run();
    EXPECT_FALSE(p.request.done);
    EXPECT_EQ(p.request.reason, "WB не успел присвоить ячейку");
  }
}

TEST(ClassifyMissingRow, CodesCompareByteForByte) {
  Pass p;
  p.snap.rows.clear();
  p.snap.foreign_codes = {kCode + " ", "x" + kCode};
  p.run();
  EXPECT_FALSE(p.request.done);
}

TEST(ClassifyPending, StaysOnceSeen) {
  Pass p;
  // Copied before the rows are cleared, to put the same item back later without a mark.
  WbGoodsRow row = p.row();
  row.acceptance.reset();
  p.snap.rows.clear();
  p.snap.pending_codes = {kCode};
  p.run();
  EXPECT_TRUE(p.request.pending);

  p.snap.pending_codes.clear();  // WB finished accepting
  p.snap.rows[kCode] = row;
  // The pending pass left no remembered row, so one run records it and the next decides. It prints
  // without a mark because `pending` stayed set after the code left pending_codes.
  p.run();
  p.run();
  ASSERT_TRUE(p.request.cell_to_print);
  EXPECT_EQ(p.request.details.rfind("яч.57 · идёт приёмка ·", 0), 0u) << p.request.details;
}

TEST(ClassifySettle, SkipEndsAfterTheSettleTime) {
  Pass p;
  p.row().acceptance.reset();
  p.in.reaccept_print = false;
  p.seen_before();
  p.run();
  ASSERT_TRUE(p.request.settle_deadline);
  // The deadline is fixed by the first pass that finds a non-printing outcome: its own time plus
  // 1200 ms.
  EXPECT_EQ(*p.request.settle_deadline, p.in.now + 1200ms);

  p.in.now += 1199ms;
  p.run();
  EXPECT_FALSE(p.request.done);
  EXPECT_EQ(*p.request.settle_deadline, p.in.now - 1199ms + 1200ms);  // not reset

  // Exactly 1200 ms have now passed, and the deadline itself already counts as reached.
  p.in.now += 1ms;
  p.run();
  EXPECT_TRUE(p.request.done);
  EXPECT_TRUE(p.request.skip);
  EXPECT_FALSE(p.request.cell_to_print);
  EXPECT_EQ(p.request.reason, "Скан вне приёмки");
}

TEST(ClassifySettle, ReacceptancePrintsAfterTheSettleTime) {
  Pass p;
  p.row().acceptance.reset();
  p.snap.signs_read = false;
  p.seen_before();
  p.run();  // unread signs: a skip candidate
  EXPECT_TRUE(p.request.skip);

  // The candidate changes from skip to re-acceptance, but the settle time already running carries
  // over. This pass therefore prints at once and has to clear the skip set by the earlier one.
  p.snap.signs_read = true;  // next pass reads them: a re-acceptance candidate
  p.in.now += 1200ms;
  p.run();
  EXPECT_TRUE(p.request.done);
  ASSERT_TRUE(p.request.cell_to_print);
  EXPECT_EQ(*p.request.cell_to_print, "57");
  EXPECT_TRUE(p.request.reaccept);
  EXPECT_FALSE(p.request.skip);
}

TEST(ClassifySettle, MarkArrivingWhileSettlingPrintsAtOnce) {
  Pass p;
  p.row().acceptance.reset();
  p.snap.returned_items.insert("U1");
  p.seen_before();
  p.run();
  EXPECT_TRUE(p.request.skip);
  EXPECT_FALSE(p.request.done);

  // A fresh mark outranks the returned sign, which is still in the snapshot. It also ends the wait
  // early: 300 of the 1200 ms have passed.
  p.row().acceptance = kNow - 500;
  p.in.now += 300ms;
  p.run();
  EXPECT_TRUE(p.request.done);
  ASSERT_TRUE(p.request.cell_to_print);
  EXPECT_NE(p.request.details.find("· приёмка ·"), std::string::npos);
}

TEST(ClassifySettle, LosingTheRowKeepsTheSettleTime) {
  Pass p;
  p.row().acceptance.reset();
  p.seen_before();
  p.run();
  auto settle = p.request.settle_deadline;
  ASSERT_TRUE(settle);
  p.snap.rows.clear();
  p.run();
  // The deadline survives the missing row while the remembered row does not, so a row that comes
  // back must be sighted again but does not restart the wait.
  EXPECT_EQ(p.request.settle_deadline, settle);
  EXPECT_FALSE(p.request.seen_row);
}

TEST(ClassifyFault, ExtremeMarksDoNotOverflow) {
  // Marks come from an outside file; the differences must not wrap around.
  Pass p;
  // The true age is 2^64 - 1 ms, shown as 18446744073709552 s. In wrapping 64-bit arithmetic it
  // would be -1 ms and fall inside the window, and the difference to the maximum would be +1 ms
  // and look newer.
  p.row().acceptance = std::numeric_limits<std::int64_t>::min();
  p.request.previous_max = std::numeric_limits<std::int64_t>::max();
  p.in.now_utc_ms = std::numeric_limits<std::int64_t>::max();
  p.in.reaccept_print = false;
  p.seen_before();
  p.run();
  EXPECT_FALSE(p.request.cell_to_print);  // a wrapped age would look fresh
  EXPECT_NE(p.request.details.find("отметка 18446744073709552 с назад"), std::string::npos)
      << p.request.details;
  EXPECT_NE(p.request.details.find("прежний максимум -18446744073709552 с"), std::string::npos)
      << p.request.details;

  Pass q;
  // The opposite extreme: a wrapped age would be +1 ms and print as an ordinary acceptance. Both
  // paths print, so the text in the details is what tells them apart.
  q.row().acceptance = std::numeric_limits<std::int64_t>::max();
  q.in.now_utc_ms = std::numeric_limits<std::int64_t>::min();
  q.request.previous_max = std::numeric_limits<std::int64_t>::min();
  q.seen_before();
  q.run();
  // Far ahead of the clock is not in the window, but newer than the maximum.
  ASSERT_TRUE(q.request.cell_to_print);
  EXPECT_NE(q.request.details.find("приёмка, отметка новее прежних"), std::string::npos);
}

TEST(RelativeAge, Texts) {
  struct {
    double age;
    const char* text;
  } cases[] = {{30, "30 с назад"},
               {0, "0 с назад"},
               {89.4, "89 с назад"},
               {89.6, "90 с назад"},
               {90, "2 мин назад"},
               {150, "2 мин назад"},
               {5399, "90 мин назад"},
               {5400, "2 ч назад"},
               {7200, "2 ч назад"},
               {129'599, "36 ч назад"},
               {129'600, "2 дн. назад"},
               {864'000, "10 дн. назад"},
               {-30, "по часам этого компьютера на 30 с вперёд"},
               {-0.4, "по часам этого компьютера на 0 с вперёд"},
               {-7200, "по часам этого компьютера на 2 ч вперёд"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    EXPECT_EQ(relative_age_text(c.age), c.text);
  }
}

}  // namespace
}  // namespace morvane
