// The Windows program when another program (an antivirus, a backup or a sync
// client; here platform_helper hold) has its files open: for 2 s at its start
// and while it saves, sharing nothing or everything, and far past the start's
// tries until the test lets go. No setting and no statistics row may be lost,
// and no temporary file may be left behind.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>

#include "core/stats_event.h"
#include "program_fixture.h"
#include "support/eventually.h"
#include "support/file_holder.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

class WindowsProgramHeldFiles : public WindowsProgram {
 protected:
  std::string settings_path() const { return world_.data_dir() + "/settings.json"; }
  std::string stats_path() const { return world_.data_dir() + "/stats.sqlite"; }
  // The history of an earlier day: one row, of cell 7.
  void write_earlier_history() const {
    std::filesystem::create_directories(utf8_path(world_.data_dir()));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(stats_path().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "create table events(id integer primary key,at text not null,code_hash text,cell text,"
                           "result text not null,error text default '',repeat integer default 0,printer text "
                           "default '',marketplace text not null default 'wb',full_address text not null default '');"
                           "insert into events(at,code_hash,cell,result,printer,full_address)"
                           " values('2026-01-01T09:00:00','','7','printed','P','7')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  // The cells of the rows the program's own history shows for today.
  std::vector<std::string> cells_shown_today() const {
    const nlohmann::json report = invoke("get_stats", {{"query", {{"period", "today"}, {"marketplace", "wb"}}}});
    std::vector<std::string> cells;
    if (report.contains("ok"))
      for (const auto& e : report["ok"]["events"]) cells.push_back(e["cell"]);
    return cells;
  }
  static bool mentions(const nlohmann::json& text, const std::string& part) {
    return text.is_string() && text.get<std::string>().find(part) != std::string::npos;
  }
  void expect_no_temporary_file() const {
    for (const auto& e : std::filesystem::directory_iterator(utf8_path(world_.data_dir())))
      EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  }
};

TEST_F(WindowsProgramHeldFiles, SettingsHeldAtStartAndDuringASaveLoseNoSetting) {
  auto at_start = hold_elsewhere(settings_path(), platform::HoldShare::nothing, 2000ms);
  ASSERT_TRUE(at_start);
  start_program();
  const nlohmann::json state = invoke("get_state");
  ASSERT_TRUE(state.contains("ok")) << state.dump();
  EXPECT_EQ(state["ok"]["settingsProblem"], "");
  EXPECT_EQ(state["ok"]["settings"]["printer"], printer_);
  EXPECT_EQ(state["ok"]["settings"]["width"], 58.0);
  EXPECT_EQ(state["ok"]["settings"]["autostart"], false);

  // Windows refuses to replace a file that another process has open, even
  // one that shares everything: the save waits for the holder.
  auto during_save = hold_elsewhere(settings_path(), platform::HoldShare::everything, 2000ms);
  ASSERT_TRUE(during_save);
  nlohmann::json sent = state["ok"]["settings"];
  sent["print_datetime"] = true;
  const nlohmann::json saved = invoke("save_settings", {{"settings", sent}});
  ASSERT_TRUE(saved.contains("ok")) << saved.dump();
  Settings expected = start_settings();
  expected.print_datetime = true;
  auto text = platform::read_file(settings_path());
  ASSERT_TRUE(text) << text.error().text();
  EXPECT_EQ(*text, settings_file_text(expected));
  expect_no_temporary_file();
}

TEST_F(WindowsProgramHeldFiles, StatisticsHeldAtStartKeepTheRowsOfTheRun) {
  write_earlier_history();
  auto at_start = hold_elsewhere(stats_path(), platform::HoldShare::nothing, 2000ms);
  ASSERT_TRUE(at_start);
  start_program();
  const nlohmann::json state = invoke("get_state");
  ASSERT_TRUE(state.contains("ok")) << state.dump();
  EXPECT_EQ(state["ok"]["settingsProblem"], "") << "the history went to memory";
  const nlohmann::json printed = invoke("print_manual", {{"marketplace", "wb"}, {"cell", "315"}});
  ASSERT_TRUE(printed.contains("ok")) << printed.dump();
  // The file itself holds the row, as the next start reads it.
  auto rows = wait_for_rows(2);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].cell, "7");
  // A typed cell prints with the repeat flag, as a reprint does.
  EXPECT_EQ(rows[1], (StatsRow{"", "315", "printed", "", 1, printer_, "wb", "315"}));
}

// Held far past the start's tries (an antivirus scanning the profile at
// logon): the program runs on the defaults meanwhile and says why; once the
// holder lets go, it reads the file by itself and the user's printer prints.
TEST_F(WindowsProgramHeldFiles, SettingsHeldPastTheTriesComeIntoForceOnceFree) {
  auto holder = hold_elsewhere(settings_path(), platform::HoldShare::nothing, 30min);
  ASSERT_TRUE(holder);
  start_program();
  const nlohmann::json state = invoke("get_state");
  ASSERT_TRUE(state.contains("ok")) << state.dump();
  EXPECT_TRUE(mentions(state["ok"]["settingsProblem"], "занят другой программой")) << state.dump();
  EXPECT_EQ(state["ok"]["settings"]["width"], 40.0) << "the defaults stand in";

  holder.reset();  // lets go
  ASSERT_TRUE(state_becomes([&](const nlohmann::json& s) {
    return s["settings"]["printer"] == printer_ && s["settings"]["width"] == 58.0 && s["settingsProblem"] == "";
  })) << invoke("get_state").dump();
  const nlohmann::json printed = invoke("print_manual", {{"marketplace", "wb"}, {"cell", "315"}});
  ASSERT_TRUE(printed.contains("ok")) << printed.dump();
  auto rows = wait_for_rows(1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (StatsRow{"", "315", "printed", "", 1, printer_, "wb", "315"}));
  auto text = platform::read_file(settings_path());
  ASSERT_TRUE(text) << text.error().text();
  auto on_disk = settings_from_text(*text);
  ASSERT_TRUE(on_disk) << on_disk.error();
  EXPECT_EQ(on_disk->printer, printer_) << "read, never replaced by the defaults";
}

// stats.sqlite held far past the start's tries: the rows of the run are kept
// in memory meanwhile and reach the file once the holder lets go, after the
// history already there; from then on the file takes the rows.
TEST_F(WindowsProgramHeldFiles, StatisticsHeldPastTheTriesReachTheFileOnceFree) {
  write_earlier_history();
  auto holder = hold_elsewhere(stats_path(), platform::HoldShare::nothing, 30min);
  ASSERT_TRUE(holder);
  start_program();
  const nlohmann::json state = invoke("get_state");
  ASSERT_TRUE(state.contains("ok")) << state.dump();
  EXPECT_TRUE(mentions(state["ok"]["settingsProblem"], "История печати пока ведётся в памяти")) << state.dump();
  const nlohmann::json printed = invoke("print_manual", {{"marketplace", "wb"}, {"cell", "315"}});
  ASSERT_TRUE(printed.contains("ok")) << printed.dump();
  ASSERT_TRUE(eventually([&] { return cells_shown_today() == std::vector<std::string>{"315"}; }, wait_limit(60s),
                         100ms))
      << "the row of the run, in memory";

  holder.reset();  // lets go
  ASSERT_TRUE(state_becomes([](const nlohmann::json& s) { return s["settingsProblem"] == ""; }))
      << invoke("get_state").dump();
  const nlohmann::json again = invoke("print_manual", {{"marketplace", "wb"}, {"cell", "316"}});
  ASSERT_TRUE(again.contains("ok")) << again.dump();
  auto rows = wait_for_rows(3);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].cell, "7");
  EXPECT_EQ(rows[1], (StatsRow{"", "315", "printed", "", 1, printer_, "wb", "315"}));
  EXPECT_EQ(rows[2].cell, "316");
}

}  // namespace
}  // namespace morvane::testing
