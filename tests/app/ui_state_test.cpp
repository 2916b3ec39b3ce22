/*
 * Pins the JSON answer of the get_state command, which turns the shared core into one snapshot for
 * the page. The tests write straight into the core's fields, send the command through the fixture
 * and compare either the exact text or single parsed members. Where an answer depends on the time,
 * the clock is frozen first, so that the expected value can be worked out. The update member and
 * the seconds count are also checked by calling their helpers directly.
 */
#include <gtest/gtest.h>

#include "app/ui_state.h"
#include "command_fixture.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

class UiStateTest : public CommandTest {};

TEST_F(UiStateTest, SnapshotIsWrittenMemberByMemberInItsOrder) {
  const auto now = local_moment(2026, 3, 1, 9, 5, 0);
  freeze_clock(now);
  // The two extra keys go in as zeta, a_key but are expected as a_key, zeta after the known
  // settings: insertion order does not show.
  core->settings.value.extra["zeta"] = nlohmann::json::array({1});
  core->settings.value.extra["a_key"] = 1.5;
  core->settings_problem.value = "notice";
  core->update_problem = "not installed";
  // Of these three texts only the middle one, "17", appears in the snapshot; likewise the skipped
  // scan below shows only its "42".
  core->last.value["ozon"] = {"c", "17", "A-17"};
  core->skipped.value = SkippedScan{"code", "42"};
  core->queue_len = 2;
  core->update.value = UpdateInfo{"2.2.0", "notes", true, false, "downloading", ""};
  set_wb_db_path(*core->wb, "C:\\wb.sqlite");
  core->status.value["wb"] = MarketplaceStatus{"printed", "5", "T", "D", "09:04:59"};
  core->ozon_extension_version.value = "1.1.0";

  // The ozon marketplace has no stored status here, so its default carries the frozen moment,
  // while wb keeps its own stored 09:04:59.
  const std::string at = platform::local_time_text("%H:%M:%S", now);
  const std::string expected =
      R"({"version":"2.1.2","settings":{"mode":"windows","printer":"","width":40.0,"height":30.0,"density":3,)"
      R"("duplicates":5.0,"background":true,"autostart":true,"db_path":"","acceptance_only":true,)"
      R"("acceptance_window":120.0,"reaccept_print":true,"test_mode":false,"ozon_address_format":"shelf",)"
      R"("ozon_print_received":false,"ozon_help_open":true,"vertical":false,"underline_number":false,)"
      R"("print_datetime":false,"niimbot_address":"","niimbot_name":"","a_key":1.5,"zeta":[1]},)"
      R"("status":{"ozon":{"kind":"ready","cell":"","title":"Ожидание расширения…","detail":"Откройте )"
      R"(turbo-pvz.ozon.ru в браузере с расширением — номер ячейки напечатается при приёмке","at":")" +
      at +
      R"("},"wb":{"kind":"printed","cell":"5","title":"T","detail":"D","at":"09:04:59"}},"queue":2,)"
      R"("dbPath":"C:\\wb.sqlite","dbProblem":"","settingsProblem":"notice","updateProblem":"not installed",)"
      R"("scanning":false,)"
      R"("last":{"ozon":"17"},"skippedCell":"42","update":{"version":"2.2.0","notes":"notes",)"
      R"("mandatory":true,"ready":false,"phase":"downloading"},"ozonSeen":null,)"
      R"("ozonExtensionVersion":"1.1.0","bundledExtensionVersion":"1.2.0"})";
  // Compared as text because parsing into nlohmann::json would sort the keys and hide a changed
  // member order.
  EXPECT_EQ(*call("get_state"), expected);
}

TEST_F(UiStateTest, EmptyCoreGivesTheDefaultsAndChangesNothing) {
  const nlohmann::json s = call_json("get_state");
  EXPECT_EQ(s["update"], nullptr);
  EXPECT_EQ(s["ozonSeen"], nullptr);
  EXPECT_EQ(s["ozonExtensionVersion"], "");
  EXPECT_EQ(s["last"], nlohmann::json::object());
  EXPECT_EQ(s["status"]["wb"]["title"], "Готов к сканированию");
  EXPECT_EQ(s["status"]["ozon"]["title"], "Ожидание расширения…");
  EXPECT_TRUE(core->status.value.empty());  // the defaults live in the snapshot only
}

TEST_F(UiStateTest, UpdateErrorIsWrittenOnlyWhenPresent) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  serialize_update_field(j, UpdateInfo{"2.2.0", "n", false, false, "error", "сбой"});
  EXPECT_EQ(j.dump(), R"({"update":{"version":"2.2.0","notes":"n","mandatory":false,"ready":false,)"
                      R"("phase":"error","error":"сбой"}})");
  // Writes into the same object again: the null has to replace the earlier update, with no member
  // of it left over.
  serialize_update_field(j, std::nullopt);
  EXPECT_EQ(j.dump(), R"({"update":null})");
}

TEST_F(UiStateTest, OzonSeenCountsWholeSecondsAndIsNullWhenTheClockWentBack) {
  const auto contact = local_moment(2026, 3, 1, 9, 0, 0);
  freeze_clock(contact);
  core->ozon_seen.value = platform::filetime_now();
  // 61.9 seconds have passed, so 61 shows that the fraction is dropped; rounding would give 62.
  freeze_clock(contact + 61900ms);
  EXPECT_EQ(call_json("get_state")["ozonSeen"], 61);
  freeze_clock(contact - 1s);
  EXPECT_EQ(call_json("get_state")["ozonSeen"], nullptr);
  // Equal times give zero, a valid count; only a contact later than the clock becomes null.
  EXPECT_EQ(seconds_since(100, 100), 0u);
}

TEST_F(UiStateTest, IdleStatusRulesShowInTheSnapshot) {
  core->db_problem.value = "В базе WB нет отметки о приёмке — печатаются все сканы";
  auto s = call_json("get_state")["status"]["wb"];
  EXPECT_EQ(s["kind"], "error");
  EXPECT_EQ(s["title"], "Автопечать WB остановлена");
  EXPECT_EQ(s["detail"], core->db_problem.value);
  // With the problem cleared, the switched-off background is the only thing left to change the
  // idle status.
  core->db_problem.value.clear();
  core->settings.value.background = false;
  EXPECT_EQ(call_json("get_state")["status"]["wb"]["kind"], "paused");
}

// Every text the snapshot carries may come from outside; a damaged byte must
// not fail the answer.
TEST_F(UiStateTest, BytesThatAreNotUtf8DoNotFailTheAnswer) {
  // The byte 0xFF never occurs in UTF-8, and nlohmann's dump throws on it by default. The expected
  // bytes EF BF BD are U+FFFD, one replacement character for the one bad byte.
  core->status.value["ozon"] = MarketplaceStatus{"printed", "\xff", "T", "D", "09:00:00"};
  const auto text = call("get_state");
  ASSERT_TRUE(text);
  EXPECT_EQ(nlohmann::json::parse(*text)["status"]["ozon"]["cell"], "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace morvane::testing
