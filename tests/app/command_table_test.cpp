/*
 * Calls commands in the test's own process through the fixture's table and checks their names and
 * modes, their argument errors and the effects of a few of them. Each call goes through
 * dispatch_command, whose empty answer (no such name) is kept apart from a command that answers
 * with an error. Effects are read directly from the Core, the print queue and settings.json in the
 * test's world, so no running program is needed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "command_fixture.h"
#include "support/case_name.h"

namespace morvane::testing {
namespace {

using nlohmann::json;

class CommandTable : public CommandTest {};

TEST_F(CommandTable, HoldsTheCommandsWithTheirModes) {
  std::map<std::string, bridge::CommandMode> modes;
  for (const auto& c : table) modes[c.name] = c.mode;
  using enum bridge::CommandMode;
  const std::map<std::string, bridge::CommandMode> expected = {
      {"get_state", inline_on_main},     {"save_settings", inline_on_main}, {"locate_db", inline_on_main},
      {"print_manual", inline_on_main},  {"repeat_last", inline_on_main},   {"print_skipped", inline_on_main},
      {"test_print", task},              {"label_preview", inline_on_main}, {"list_printers", task},
      {"find_niimbot", task},            {"get_stats", inline_on_main},     {"export_csv", inline_on_main},
      {"restore_extension", inline_on_main}};
  // Walks the expected names, not the table: a missing command or a changed mode fails, but a new
  // command is held to its mode only once it is listed above.
  for (const auto& [name, mode] : expected) {
    // Must stop the test here, because modes[name] would insert a default mode for a missing name.
    ASSERT_TRUE(modes.contains(name)) << name;
    EXPECT_EQ(modes[name], mode) << name;
  }
}

TEST_F(CommandTable, NamesMatchExactly) {
  // Wrong case, a trailing space and a cut-off name must all give no answer at all, rather than an
  // error from some command.
  for (const char* name : {"Get_state", "get_state ", "get_stat", "GET_STATE"})
    EXPECT_FALSE(dispatch_command(table, name, json::object()).has_value()) << name;
}

// key is the top-level argument the error has to name, even when the fault lies deeper: a text
// width inside settings is reported as `settings`, not as `width`.
struct ArgCase {
  const char* name;
  const char* command;
  json args;
  const char* key;
};

void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.name; }

// CommandTest already derives from ::testing::Test, so only the parameter interface is mixed in;
// TestWithParam would bring a second Test base.
class CommandArguments : public CommandTest, public ::testing::WithParamInterface<ArgCase> {};

TEST_P(CommandArguments, BadArgumentNamesCommandAndKeyAndDoesNothing) {
  const ArgCase& c = GetParam();
  auto r = call(c.command, c.args);
  ASSERT_FALSE(r);
  // The backticks make the match exact: an error about `expectedCell` does not pass for one about
  // `cell`.
  EXPECT_NE(r.error().find(std::string("`") + c.key + "`"), std::string::npos) << r.error();
  EXPECT_NE(r.error().find(std::string("`") + c.command + "`"), std::string::npos) << r.error();
  // Arguments must be checked before anything happens, so a refused call leaves neither a queued
  // job nor a settings file.
  EXPECT_TRUE(jobs().empty());
  EXPECT_FALSE(std::filesystem::exists(world.data_dir() + "/settings.json"));
}

// A null marketplace is refused just like one of the wrong type. A query may also be an array, as
// the export test on the running program sends it with two entries, so the array of three checks
// the length.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandArguments,
    ::testing::Values(
        ArgCase{"ManualWithoutCell", "print_manual", {{"marketplace", "wb"}}, "cell"},
        ArgCase{"ManualCellNumber", "print_manual", {{"marketplace", "wb"}, {"cell", 7}}, "cell"},
        ArgCase{"ManualMarketplaceNull", "print_manual", {{"marketplace", nullptr}, {"cell", "7"}}, "marketplace"},
        ArgCase{"RepeatExpectedCellNumber", "repeat_last", {{"marketplace", "wb"}, {"expectedCell", 12}},
                "expectedCell"},
        ArgCase{"SaveWithoutSettings", "save_settings", json::object(), "settings"},
        ArgCase{"SaveWithMistypedSetting", "save_settings", {{"settings", {{"width", "40"}}}}, "settings"},
        ArgCase{"StatsWithoutQuery", "get_stats", json::object(), "query"},
        ArgCase{"StatsQueryMissingMember", "get_stats", {{"query", {{"period", "today"}}}}, "query"},
        ArgCase{"StatsQueryArrayOfThree", "get_stats", {{"query", {"today", "wb", "x"}}}, "query"},
        ArgCase{"StatsQueryNumber", "export_csv", {{"query", {{"period", 7}, {"marketplace", "wb"}}}}, "query"},
        ArgCase{"PreviewWidthText", "label_preview",
                {{"cell", "1"}, {"width", "40"}, {"height", 30}, {"vertical", false},
                 {"underlineNumber", false}, {"printDatetime", false}},
                "width"},
        ArgCase{"PreviewWithoutFlag", "label_preview",
                {{"cell", "1"}, {"width", 40}, {"height", 30}, {"vertical", false}, {"underlineNumber", false}},
                "printDatetime"},
        ArgCase{"TestPrintWithoutSettings", "test_print", json::object(), "settings"}),
    morvane::testing::CaseName());

TEST_F(CommandTable, RestoreExtensionAnswersTheDesktopFolder) {
  EXPECT_EQ(call_json("restore_extension"), world.userprofile() + "/Desktop/ozon-extension");
}

TEST_F(CommandTable, LabelPreviewAnswersBase64Text) {
  auto r = call_json("label_preview", {{"cell", "12"}, {"width", 40}, {"height", 30}, {"vertical", false},
                                       {"underlineNumber", true}, {"printDatetime", false}});
  ASSERT_TRUE(r.is_string());
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(r.get<std::string>().rfind("iVBORw0KGgo", 0), 0u);  // a PNG signature in Base64
}

// Only the shape is checked; an empty list passes.
TEST_F(CommandTable, ListPrintersAnswersAListOfNames) {
  EXPECT_TRUE(call_json("list_printers").is_array());
}

TEST_F(CommandTable, LocateDbFindingNothingChangesNothing) {
  // Planted beforehand, so that a failed search clearing or replacing the message would show.
  core->db_problem.value = "old problem";
  auto r = call("locate_db");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "База WB не найдена — укажите её в настройках");
  EXPECT_EQ(core->db_problem.value, "old problem");
  EXPECT_EQ(core->settings.value.db_path, "");
  EXPECT_FALSE(std::filesystem::exists(world.data_dir() + "/settings.json"));
}

TEST_F(CommandTable, LocateDbStoresProbesAndClearsTheWbStatus) {
  const std::string standard = world.appdata() + "/com.example/wb_point_desktop/wb_point_db.sqlite";
  // Being at the standard place is enough for the file to be found. Its content makes the probe
  // fail, so a problem text afterwards proves that the probe ran, while the command still answers
  // the path.
  spit(standard, "not a database");
  // A status from before the change of database, there to be seen removed.
  core->status.value["wb"] = MarketplaceStatus{"printed", "5", "T", "D", "09:00:00"};
  EXPECT_EQ(call_json("locate_db"), standard);
  // The new path has to reach three places: the open database object, the settings in memory and
  // settings.json.
  EXPECT_EQ(wb_db_path(*core->wb), standard);
  EXPECT_EQ(core->settings.value.db_path, standard);
  EXPECT_NE(slurp(world.data_dir() + "/settings.json").find(standard), std::string::npos);
  EXPECT_FALSE(core->db_problem.value.empty());  // the probe ran on the damaged file
  EXPECT_FALSE(core->status.value.contains("wb"));
  EXPECT_TRUE(events.names().empty());
}

}  // namespace
}  // namespace morvane::testing
