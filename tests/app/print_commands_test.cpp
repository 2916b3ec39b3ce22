/*
 * Runs the print commands by name against a prepared Core and looks at what reaches the print
 * queue. A test sets up settings, a last operation, a skipped scan or an update, sends JSON
 * arguments through call, then compares the answer and the queued jobs. An accepted command queues
 * one job marked as a repeat; a refused one answers with the text shown to the user.
 */
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "support/case_name.h"

namespace morvane::testing {
namespace {

using nlohmann::json;

class PrintCommands : public CommandTest {};

TEST_F(PrintCommands, ManualCellIsTrimmedAndQueuedAsARepeatEvenInTestMode) {
  core->settings.value.test_mode = true;
  EXPECT_EQ(call("print_manual", {{"marketplace", "ozon"}, {"cell", " 7 "}}), "null");
  auto queued = jobs();
  // Marketplace, code, cell, full address, repeat. A manual print has no code, and the trimmed
  // cell also serves as the address.
  EXPECT_EQ(queued, (std::vector<PrintJob>{{"ozon", "", "7", "7", true}}));
}

TEST_F(PrintCommands, BlankManualCellIsRefusedByTheQueue) {
  auto r = call("print_manual", {{"marketplace", "wb"}, {"cell", "  "}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Введите номер ячейки");
  EXPECT_TRUE(jobs().empty());
}

struct RepeatCase {
  const char* name;
  const char* stored_cell;
  json expected_cell;  // null: the key is left out
  std::optional<std::string> error;
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class RepeatLast : public PrintCommands, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatLast, ChecksTheExpectedCell) {
  const RepeatCase& c = GetParam();
  core->last.value["wb"] = LastOperation{"code-1", c.stored_cell, "full"};
  json args = {{"marketplace", "wb"}};
  if (!c.expected_cell.is_null()) args["expectedCell"] = c.expected_cell;
  auto r = call("repeat_last", args);
  auto queued = jobs();
  if (c.error) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), *c.error);
    EXPECT_TRUE(queued.empty());
    return;
  }
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].code, "code-1");
  EXPECT_EQ(queued[0].cell, c.stored_cell);
  EXPECT_EQ(queued[0].full_address, "full");
  EXPECT_TRUE(queued[0].repeat);
}

// Trimming applies to the expected cell alone: " 12 " matches a stored "12", but a stored " 12"
// does not match "12". An expected cell that trims to nothing counts as not given, so "  " passes
// against "13".
INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatLast,
    ::testing::Values(RepeatCase{"TrimmedExpectedCellMatches", "12", " 12 ", std::nullopt},
                      RepeatCase{"StoredCellIsComparedUntrimmed", " 12", "12",
                                 "Последняя операция уже изменилась — проверьте ячейку и нажмите повтор ещё раз"},
                      RepeatCase{"OtherCellRefused", "13", "12",
                                 "Последняя операция уже изменилась — проверьте ячейку и нажмите повтор ещё раз"},
                      RepeatCase{"EmptyExpectedCellSkipsTheCheck", "13", "", std::nullopt},
                      RepeatCase{"BlankExpectedCellSkipsTheCheck", "13", "  ", std::nullopt},
                      RepeatCase{"AbsentExpectedCellSkipsTheCheck", "13", nullptr, std::nullopt}),
    morvane::testing::CaseName());

TEST_F(PrintCommands, RepeatWithNothingPrintedForTheMarketplace) {
  core->last.value["wb"] = LastOperation{"c", "12", "12"};
  // The stored operation belongs to wb, so ozon has nothing to repeat and the expected cell makes
  // no difference. An explicit null is sent here, unlike the table above, which leaves the key
  // out.
  for (const json& expected : {json("12"), json(nullptr)}) {
    auto r = call("repeat_last", {{"marketplace", "ozon"}, {"expectedCell", expected}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Ещё ничего не печаталось");
  }
}

TEST_F(PrintCommands, SkippedScanPrintsOnceThenIsGone) {
  core->skipped.value = SkippedScan{"wb-code", "33"};
  EXPECT_EQ(call("print_skipped"), "null");
  auto queued = jobs();
  EXPECT_EQ(queued, (std::vector<PrintJob>{{"wb", "wb-code", "33", "33", true}}));
  // The first print took the scan out of the Core.
  auto again = call("print_skipped");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Нет пропущенного скана");
}

TEST_F(PrintCommands, PendingMandatoryUpdateRefusesWithTheQueueText) {
  core->update.value = UpdateInfo{"9.0.0", "", true, true, "ready", ""};
  // The cell is a valid one, so the refusal comes from the update.
  auto r = call("print_manual", {{"marketplace", "wb"}, {"cell", "7"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Печать недоступна: нужно обновить программу");
  EXPECT_TRUE(jobs().empty());
}

}  // namespace
}  // namespace morvane::testing
