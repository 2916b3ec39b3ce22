// settings.json and stats.sqlite held by another program through every try
// of the start, then let go: the settings come into force and the rows of
// the run reach the file, tried again in the background. The hold is the
// file layer's fault plan, open until the test lets go.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <optional>
#include <set>
#include <string>

#include "app/autostart.h"
#include "app/held_files.h"
#include "app/startup.h"
#include "command_fixture.h"
#include "core/stats_event.h"
#include "platform/fs_faults.h"
#include "platform/sim/registry_sim.h"

namespace morvane::testing {
namespace {

using nlohmann::json;

// Another notice of the start, which stays where it is.
const std::string kOtherNotice = "Другое уведомление";

class HeldAtStart : public CommandTest {
 protected:
  ~HeldAtStart() override {
    if (loop_) loop_->stop();  // before the plan goes: it runs on the loop's thread
    faults_.reset();
  }

  std::string settings_path() const { return world.data_dir() + "/settings.json"; }
  std::string stats_path() const { return world.data_dir() + "/stats.sqlite"; }

  // The user's own settings, as they are on disk.
  static Settings users() {
    Settings s;
    s.printer = "Zebra ZD410";
    s.width = 58;
    s.height = 40;
    s.autostart = false;
    s.extra["v2_defaults"] = true;
    return s;
  }

  // From now on every open of these files fails busy, until let_go().
  void hold(std::set<std::string> names) {
    faults_.emplace();
    faults_->cover_sqlite();
    faults_->inject(platform::FsCall::create, platform::FsFault::busy,
                    [this, names = std::move(names)](std::string_view path) {
                      return holding_ && names.contains(platform::path_file_name(path));
                    });
  }
  void let_go() { holding_ = false; }

  // What run() and the set-up step make of a held settings.json: the
  // stand-in, the notice among the others, the autostart entry it asks for.
  void start_settings_held() {
    LoadedSettings loaded = load_settings_at_start(world.data_dir());
    ASSERT_TRUE(loaded.unread) << loaded.notice;
    apply_v2_defaults(loaded);
    core->settings.value = loaded.settings;
    core->settings_file_unread = true;
    core->settings_problem.value = join_notices(loaded.notice, kOtherNotice);
    core->held_at_start.value.settings_notice = loaded.notice;
    ASSERT_TRUE(sync_autostart(loaded.settings.autostart));
  }

  // The same for a held stats.sqlite, which holds a row of an earlier day.
  void start_stats_held() {
    OpenedStats opened = open_stats_at_start();
    ASSERT_TRUE(opened.held) << opened.notice;
    core->stats.value = std::move(opened.db);
    core->settings_problem.value = join_notices(core->settings_problem.value, opened.notice);
    core->held_at_start.value.stats_notice = opened.notice;
  }
  // The start the stories begin with: the user's settings on disk, the named
  // files held from the first try on, and what the start makes of each.
  void start_with_held(std::set<std::string> names) {
    ASSERT_TRUE(save_settings_file(users()));
    const bool settings = names.contains("settings.json"), stats = names.contains("stats.sqlite");
    hold(std::move(names));
    if (settings) start_settings_held();
    if (stats) start_stats_held();
  }
  void write_earlier_history() {
    auto db = open_stats_db();
    ASSERT_TRUE(db) << db.error().text;
    ASSERT_EQ(sqlite3_exec(db->get(), "insert into events(at,cell,result) values('2026-01-01T09:00:00','7','printed')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  // The cells of stats.sqlite's rows, in order, as another program reads them.
  std::vector<std::string> file_cells() const {
    std::vector<std::string> cells;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(stats_path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select cell from events order by id", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
      cells.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return cells;
  }
  std::string run_value() const {
    const json keys = platform::sim::registry_read_world()["keys"];
    if (!keys.contains(kRunKey) || !keys[kRunKey].contains("Морвейн")) return "";
    return keys[kRunKey]["Морвейн"]["data"];
  }
  void record(const std::string& cell) { record_event(*core, {.cell = cell, .result = "printed", .marketplace = "wb"}); }

  std::atomic<bool> holding_{true};
  std::optional<platform::FsFaults> faults_;
  std::shared_ptr<HeldFileRetries> loop_;
};

TEST_F(HeldAtStart, SettingsComeIntoForceOnceTheFileIsFree) {
  start_with_held({"settings.json"});
  EXPECT_TRUE(retry_held_settings(core)) << "still held";
  EXPECT_EQ(core->settings.value.printer, "");
  EXPECT_TRUE(core->settings_file_unread);

  let_go();
  EXPECT_FALSE(retry_held_settings(core));
  EXPECT_EQ(core->settings.value, users());
  EXPECT_FALSE(core->settings_file_unread);
  EXPECT_EQ(core->settings_problem.value, kOtherNotice);
  EXPECT_EQ(slurp(settings_path()), settings_file_text(users()));
  EXPECT_EQ(run_value(), "") << "the file's autostart: off";
  const auto names = events.names();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], "status");
  EXPECT_EQ(names.back(), "stats-changed") << "the page takes the snapshot again";
  const json state = call_json("get_state");
  EXPECT_EQ(state["settings"]["printer"], "Zebra ZD410");
  EXPECT_EQ(state["settingsProblem"], kOtherNotice);
}

// Freed, the file turns out damaged: the start's repair, with its notice in
// place of the hold's.
TEST_F(HeldAtStart, SettingsFoundDamagedOnceFreeAreRepairedAsAtTheStart) {
  start_with_held({"settings.json"});
  spit(settings_path(), "{broken");
  let_go();
  EXPECT_FALSE(retry_held_settings(core));
  EXPECT_EQ(slurp(world.data_dir() + "/settings.corrupt.json"), "{broken");
  const std::string problem = core->settings_problem.value;
  EXPECT_TRUE(problem.starts_with("Настройки повреждены и сброшены. Копия сохранена: ")) << problem;
  EXPECT_TRUE(problem.ends_with(" · " + kOtherNotice)) << problem;
  Settings repaired;
  repaired.extra["v2_defaults"] = true;
  EXPECT_EQ(slurp(settings_path()), settings_file_text(repaired));
}

// A save made meanwhile reads the file itself (and fails while it is held);
// once it has, the tries end and leave its record alone.
TEST_F(HeldAtStart, ASaveThatReadTheFileEndsTheTries) {
  start_with_held({"settings.json"});
  json sent = settings_to_json(core->settings.value);
  sent["print_datetime"] = true;
  EXPECT_FALSE(call("save_settings", {{"settings", sent}})) << "still held";
  let_go();
  ASSERT_TRUE(call("save_settings", {{"settings", sent}}));
  Settings expected = users();
  expected.print_datetime = true;
  EXPECT_FALSE(retry_held_settings(core));
  EXPECT_EQ(core->settings.value, expected);
  EXPECT_EQ(slurp(settings_path()), settings_file_text(expected));
}

TEST_F(HeldAtStart, StatisticsTakeTheRowsOfTheRunOnceTheFileIsFree) {
  write_earlier_history();
  hold({"stats.sqlite"});
  core->settings_problem.value = kOtherNotice;
  start_stats_held();
  record("1");
  record("2");
  EXPECT_TRUE(retry_held_stats(core)) << "still held";
  EXPECT_EQ(read_stats_rows(*core).size(), 2u) << "in memory meanwhile";

  let_go();
  EXPECT_FALSE(retry_held_stats(core));
  record("3");
  EXPECT_EQ(core->settings_problem.value, kOtherNotice);
  EXPECT_EQ(events.names().back(), "stats-changed");
  faults_.reset();
  EXPECT_EQ(file_cells(), (std::vector<std::string>{"7", "1", "2", "3"})) << "in order, once each";
}

// Both files held at the start, freed while the program runs: the loop takes
// them up by itself.
TEST_F(HeldAtStart, TheLoopTakesBothFilesUpOnceFree) {
  write_earlier_history();
  start_with_held({"settings.json", "stats.sqlite"});
  record("1");
  loop_ = HeldFileRetries::start(core, std::chrono::milliseconds(1));
  ASSERT_TRUE(loop_);
  let_go();
  ASSERT_TRUE(events.wait_for("stats-changed", 2));
  loop_->stop();
  EXPECT_EQ(core->settings.value, users());
  EXPECT_EQ(core->settings_problem.value, kOtherNotice);
  faults_.reset();
  EXPECT_EQ(file_cells(), (std::vector<std::string>{"7", "1"}));
}

// Quit while the files stay held: the loop ends without them.
TEST_F(HeldAtStart, TheLoopEndsOnAStopWhileTheFilesStayHeld) {
  start_with_held({"settings.json", "stats.sqlite"});
  loop_ = HeldFileRetries::start(core, std::chrono::milliseconds(1));
  ASSERT_TRUE(loop_);
  loop_->stop();
  EXPECT_TRUE(core->settings_file_unread);
  EXPECT_FALSE(core->held_at_start.value.stats_notice.empty());
}

TEST_F(HeldAtStart, NothingHeldStartsNoLoop) { EXPECT_EQ(HeldFileRetries::start(core), nullptr); }

}  // namespace
}  // namespace morvane::testing
