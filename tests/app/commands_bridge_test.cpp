// The commands called on the running program through its bridge: their
// answers, and their effects on settings.json, the Run value, the print
// queue, the simulated printer's pages and the statistics rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/autostart.h"
#include "core/settings.h"
#include "platform/sim/registry_sim.h"
#include "platform/sim/spooler_sim.h"
#include "running_program.h"
#include "support/eventually.h"

namespace morvane::testing {
namespace {

using nlohmann::json;
namespace sim = platform::sim;
using namespace std::chrono_literals;

class CommandsThroughBridge : public ::testing::Test {
 protected:
  // The settings and the printer have to be on disk before the RunningProgram is made: the tests
  // rely on the program coming up with printer "Label" and a 58 by 40 label.
  void SetUp() override {
    Settings s;
    s.printer = "Label";
    s.width = 58;
    s.height = 40;
    s.extra["v2_defaults"] = true;
    spit(settings_path(), settings_file_text(s));
    ASSERT_TRUE(sim::spooler_write_config({{"printers", {{{"name", "Label"}, {"dpi", 203}, {"paper", "custom"}}}}}));
    program = std::make_unique<RunningProgram>(world);
  }
  // Lets go of the program while the world it runs in still exists.
  void TearDown() override { program.reset(); }

  std::string settings_path() const { return world.data_dir() + "/settings.json"; }
  // Empty both when the key is missing and when only the value is. keys is const, and [] on a
  // const json is undefined for an absent member, so contains is asked first.
  std::string run_value() const {
    const json keys = sim::registry_read_world()["keys"];
    if (!keys.contains(kRunKey) || !keys[kRunKey].contains("Морвейн")) return "";
    return keys[kRunKey]["Морвейн"]["data"];
  }
  // Waits until the simulated printer has this many completed documents.
  std::size_t wait_for_pages(std::size_t n) const {
    // Returns the count seen, not n, so a surplus document fails the callers' equality check. A
    // timeout gives 0, even if some documents were completed.
    std::size_t done = 0;
    const bool came = eventually(
        [&] {
          // Each look counts from the start; otherwise one completed document would be counted as
          // two on the second look.
          done = 0;
          // value() throws on anything but an object, so is_object has to be tested first.
          for (const auto& job : sim::spooler_list_jobs())  // job.json may be half written
            done += job.info.is_object() && job.info.value("status", "") == "completed";
          return done >= n;
        },
        60s, 20ms);
    return came ? done : 0;
  }
  json stats_today(const char* marketplace) const {
    return program->invoke_json("get_stats", {{"query", {{"period", "today"}, {"marketplace", marketplace}}}});
  }

  TestWorld world;
  std::unique_ptr<RunningProgram> program;
};

TEST_F(CommandsThroughBridge, StateComesMemberByMemberInOrder) {
  auto r = program->invoke("get_state");
  ASSERT_TRUE(r) << r.error();
  // Compared as raw text because nlohmann::json sorts object members by name, so the order is lost
  // once parsed. The width is a floating-point number, hence 58.0.
  EXPECT_TRUE(r->starts_with(R"({"version":"2.1.2","settings":{"mode":"windows","printer":"Label","width":58.0,)")) << *r;
  const json state = json::parse(*r);
  std::vector<std::string> keys;
  for (auto it = state.begin(); it != state.end(); ++it) keys.push_back(it.key());
  const std::string text = *r;
  std::size_t last = 0;
  for (const char* key : {"\"version\"", "\"settings\"", "\"status\"", "\"queue\"", "\"dbPath\"", "\"dbProblem\"",
                          "\"settingsProblem\"", "\"updateProblem\"", "\"scanning\"", "\"last\"", "\"skippedCell\"", "\"update\"",
                          "\"ozonSeen\"", "\"ozonExtensionVersion\"", "\"bundledExtensionVersion\""}) {
    // Each search starts where the previous key was found, so a key out of order is not found. The
    // closing quote and the colon keep "update" from matching "updateProblem".
    const std::size_t at = text.find(std::string(key) + ":", last);
    ASSERT_NE(at, std::string::npos) << key;
    last = at;
  }
  EXPECT_EQ(state["status"]["ozon"]["title"], "Ожидание расширения…");
  EXPECT_EQ(state["ozonSeen"], nullptr);
  EXPECT_EQ(state["bundledExtensionVersion"], "1.2.0");
}

TEST_F(CommandsThroughBridge, RefusedSettingsChangeNeitherFileNorRunValue) {
  const std::string file = slurp(settings_path());
  const std::string run = run_value();
  ASSERT_FALSE(run.empty());  // the start-up sync wrote it
  // Starting from the file's own content leaves the width as the only reason for refusal.
  json sent = json::parse(file);
  sent["width"] = 0;
  // Makes a wrong order visible: if autostart were synced before the size was checked, the Run
  // value would be gone after the refusal.
  sent["autostart"] = false;
  auto r = program->invoke("save_settings", {{"settings", sent}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Проверьте размер этикетки");
  EXPECT_EQ(slurp(settings_path()), file);
  EXPECT_EQ(run_value(), run);
}

TEST_F(CommandsThroughBridge, SavedSettingsKeepUnknownKeysAndSwitchAutostartOff) {
  json sent = json::parse(slurp(settings_path()));
  sent["autostart"] = false;
  // A key the program does not know must come back in the answer and reach the file.
  sent["later_key"] = {{"x", 1}};
  const json state = program->invoke_json("save_settings", {{"settings", sent}});
  EXPECT_EQ(state["settings"]["autostart"], false);
  EXPECT_EQ(state["settings"]["later_key"], json({{"x", 1}}));
  EXPECT_EQ(run_value(), "");
  // Compares parsed content, so layout and member order do not matter.
  EXPECT_EQ(json::parse(slurp(settings_path())), sent);
  EXPECT_EQ(program->invoke_json("get_state")["settings"], state["settings"]);
}

TEST_F(CommandsThroughBridge, AutostartFailureIsReportedAndNothingSaved) {
  const std::string file = slurp(settings_path());
  // Reads the hive and writes it back with one fault added, so the Run value from the start-up
  // sync stays in place for the last check.
  json hive = sim::registry_read_world();
  hive["faults"]["read_only"] = true;
  ASSERT_TRUE(sim::registry_write_world(hive));
  json sent = json::parse(file);
  sent["autostart"] = false;
  auto r = program->invoke("save_settings", {{"settings", sent}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Нет доступа к автозапуску: Access is denied. (os error 5)");
  // The failed registry change has to stop the save before settings.json is touched; otherwise the
  // file would say "off" while the Run value still starts the program.
  EXPECT_EQ(slurp(settings_path()), file);
  EXPECT_FALSE(run_value().empty());
}

TEST_F(CommandsThroughBridge, ManualAndRepeatedLabelsArePrintedAndCounted) {
  // The spaces are trimmed: the statistics below show the cell as "7".
  EXPECT_EQ(program->invoke("print_manual", {{"marketplace", "ozon"}, {"cell", " 7 "}}), "null");
  ASSERT_EQ(wait_for_pages(1), 1u);
  // expectedCell guards against repeating a label other than the one the user saw. "8" is refused
  // because the last cell is "7", while " 7" below matches after trimming. The exact count of two
  // pages then shows that the refused call printed nothing.
  auto wrong = program->invoke("repeat_last", {{"marketplace", "ozon"}, {"expectedCell", "8"}});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "Последняя операция уже изменилась — проверьте ячейку и нажмите повтор ещё раз");
  EXPECT_EQ(program->invoke("repeat_last", {{"marketplace", "ozon"}, {"expectedCell", " 7"}}), "null");
  ASSERT_EQ(wait_for_pages(2), 2u);
  // A null expectedCell skips the comparison, so the error is about having nothing to repeat. The
  // last label is kept per marketplace: the ozon ones do not count for wb.
  auto nothing = program->invoke("repeat_last", {{"marketplace", "wb"}, {"expectedCell", nullptr}});
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error(), "Ещё ничего не печаталось");
  auto skipped = program->invoke("print_skipped");
  ASSERT_FALSE(skipped);
  EXPECT_EQ(skipped.error(), "Нет пропущенного скана");

  json report;
  // A row may arrive after its page is completed, so the report is fetched until both are there;
  // the last one fetched is examined below.
  EXPECT_TRUE(eventually([&] { return (report = stats_today("ozon"))["summary"]["printed"] == 2; }, 60s, 20ms));
  EXPECT_EQ(report["summary"]["all"], 2);
  EXPECT_EQ(report["summary"]["printed"], 2);
  // Two, not one: the manual label is counted as a repeat as well as the repeated one.
  EXPECT_EQ(report["summary"]["repeat"], 2);
  ASSERT_EQ(report["events"].size(), 2u);
  EXPECT_EQ(report["events"][0]["cell"], "7");
  EXPECT_EQ(report["events"][0]["fullAddress"], "7");
  EXPECT_EQ(report["events"][0]["printer"], "Label");
  EXPECT_EQ(stats_today("wb")["summary"]["all"], 0);
  EXPECT_EQ(program->invoke_json("get_state")["last"], json({{"ozon", "7"}}));
}

TEST_F(CommandsThroughBridge, ExportWritesTheFileAndOpensItsFolder) {
  EXPECT_EQ(program->invoke("print_manual", {{"marketplace", "wb"}, {"cell", "=1+2"}}), "null");
  ASSERT_EQ(wait_for_pages(1), 1u);
  json path;
  // The export is made anew on every look, because a file written before the row arrived would
  // never come to contain it.
  EXPECT_TRUE(eventually(
      [&] {
        path = program->invoke_json("export_csv", {{"query", json::array({"today", "wb"})}});
        return slurp(path.get<std::string>()).find("printed") != std::string::npos;
      },
      60s, 20ms));
  ASSERT_TRUE(path.is_string());
  EXPECT_EQ(std::filesystem::path(path.get<std::string>()).parent_path(), world.userprofile() + "/Downloads");
  const std::string csv = slurp(path);
  // The apostrophe keeps a spreadsheet from taking "=1+2" as a formula, in both the cell and the
  // address. The empty field is the error, and the 1 after it is the repeat mark, set for a manual
  // print.
  EXPECT_NE(csv.find(";'=1+2;'=1+2;printed;;1;Label;wb\r\n"), std::string::npos) << csv;
  EXPECT_TRUE(wait_for_action(world.platform_dir(),
                              {{"action", "open_folder"}, {"path", world.userprofile() + "/Downloads"}}));
}

TEST_F(CommandsThroughBridge, LocateDbWithoutADatabase) {
  auto r = program->invoke("locate_db");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "База WB не найдена — укажите её в настройках");
}

// The error has to quote the name as sent, trailing space included; "print", the beginning of real
// command names, must not be completed to one of them.
TEST_F(CommandsThroughBridge, NamesOutsideTheTableAreNotHandled) {
  for (const char* name : {"Get_state", "get_state ", "print"}) {
    auto r = program->invoke(name);
    ASSERT_FALSE(r) << name;
    EXPECT_NE(r.error().find(name), std::string::npos) << r.error();
  }
}

}  // namespace
}  // namespace morvane::testing
