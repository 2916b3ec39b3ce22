/*
 * Checks what the program does with its data folder at launch, against real files in a temporary
 * world. Settings go through two steps in order: load_settings_at_start reads the file into a
 * LoadedSettings, then apply_v2_defaults may change that object and write it back. History goes
 * through open_stats_at_start, which yields a database even when the file on disk cannot be used.
 * The tests damage, lock or block a file first, then compare the returned flags, the notice and
 * the bytes left on disk. Leftover temporary files, process ids and notice joining are covered
 * last.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "app/startup.h"
#include "core/data_dir.h"
#include "platform/fs_faults.h"
#include "platform/harness.h"
#include "platform/process.h"
#include "support/test_world.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::slurp;
using testing::spit;

class Startup : public ::testing::Test {
 protected:
  // These three are initialised in declaration order, and each path is built from the member above
  // it, so they must not be reordered.
  testing::TestWorld world{false};
  std::string dir = world.data_dir();
  std::string settings_path = dir + "/settings.json";
};

TEST_F(Startup, MissingFileGivesDefaultsAndTheOneTimeStepWritesThem) {
  LoadedSettings loaded = load_settings_at_start(dir);
  EXPECT_EQ(loaded.notice, "");
  apply_v2_defaults(loaded);
  EXPECT_TRUE(loaded.settings.autostart);
  // The expected text is a default Settings plus the marker, so a further field changed by the
  // one-time step would show as a difference in the file.
  Settings expected;
  expected.extra["v2_defaults"] = true;
  EXPECT_EQ(slurp(settings_path), settings_file_text(expected));
}

TEST_F(Startup, MarkerFalseCountsAsMigrated) {
  // The presence of the marker decides, not its value. Had the step run here, autostart would have
  // turned true as in the test above, and the file would have been rewritten.
  spit(settings_path, R"({"autostart":false,"v2_defaults":false})");
  LoadedSettings loaded = load_settings_at_start(dir);
  apply_v2_defaults(loaded);
  EXPECT_FALSE(loaded.settings.autostart);
  EXPECT_EQ(slurp(settings_path), R"({"autostart":false,"v2_defaults":false})");
}

TEST_F(Startup, DamagedFileIsCopiedAsideAndReplacedByDefaults) {
  // This is well-formed JSON with a string where width is expected, so a wrong type counts as
  // damage just as broken syntax does.
  spit(settings_path, R"({"width":"58"})");
  LoadedSettings loaded = load_settings_at_start(dir);
  EXPECT_EQ(loaded.settings, Settings{});
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
  // rest of the notice, from the bracket on, is checked only for the field name.
  EXPECT_EQ(loaded.notice.rfind("Настройки повреждены и сброшены. Копия сохранена: " + dir + "/settings.corrupt.json (", 0),
            0u)
      << loaded.notice;
  EXPECT_NE(loaded.notice.find("`width`"), std::string::npos);
  EXPECT_EQ(slurp(dir + "/settings.corrupt.json"), R"({"width":"58"})");
  // With the damaged bytes copied aside, the original may be replaced, so the one-time step writes
  // here.
  apply_v2_defaults(loaded);
  EXPECT_NE(slurp(settings_path).find("\"v2_defaults\":true"), std::string::npos);
}

TEST_F(Startup, NotUtf8IsDamaged) {
  // The byte 0xFF cannot occur in UTF-8, so the file fails on its encoding although its JSON
  // structure is whole.
  spit(settings_path, "{\"printer\":\"\xff\"}");
  LoadedSettings loaded = load_settings_at_start(dir);
  EXPECT_NE(loaded.notice.find("valid UTF-8"), std::string::npos) << loaded.notice;
}

TEST_F(Startup, DamagedFileThatCannotBeCopiedIsNeverOverwritten) {
  spit(settings_path, "{broken");
  fs::create_directories(dir + "/settings.corrupt.json");  // the copy cannot be made
  LoadedSettings loaded = load_settings_at_start(dir);
  // The damaged file is now the sole copy of the user's data. Clearing may_save keeps the next
  // step from writing, while the defaults still take effect in memory.
  EXPECT_FALSE(loaded.may_save);
  EXPECT_NE(loaded.notice.find("Копию сохранить не удалось"), std::string::npos) << loaded.notice;
  apply_v2_defaults(loaded);
  EXPECT_TRUE(loaded.settings.autostart);
  EXPECT_EQ(slurp(settings_path), "{broken");
}

TEST_F(Startup, UnreadableAttributesCountAsDamagedNotAbsent) {
  // A folder that is a link to itself cannot be examined (a loop, not "not found").
  fs::create_directories(dir);
  // The link's target is its own path, so resolving it ends in a loop error. Treating that error
  // as "no file" would give silent defaults that may be saved.
  fs::create_directory_symlink(dir + "/loop", dir + "/loop");
  LoadedSettings loaded = load_settings_at_start(dir + "/loop");
  EXPECT_FALSE(loaded.notice.empty());
  EXPECT_FALSE(loaded.may_save);
}

// Compares the last path component alone, so a fault aimed at settings.json leaves
// settings.corrupt.json and temporary names untouched.
bool named(std::string_view path, std::string_view name) { return platform::path_file_name(path) == name; }

// An antivirus or a sync client holds settings.json through every try: the
// file is busy, not damaged. Defaults stand in, nothing is copied, and the
// file is kept for the next save (which reads it first).
TEST_F(Startup, SettingsHeldThroughEveryTryAreUnreadNotDamaged) {
  Settings mine;
  // A printer name that differs from the default shows later whether anything from the file
  // reached the loaded settings.
  mine.printer = "Zebra";
  mine.extra["v2_defaults"] = true;
  spit(settings_path, settings_file_text(mine));
  LoadedSettings loaded;
  {
    // The faults last only for this block, because the checks after it open the same file
    // themselves.
    platform::FsFaults faults;
    faults.inject(platform::FsCall::create, platform::FsFault::busy,
                  [](std::string_view p) { return named(p, "settings.json"); });
    loaded = load_settings_at_start(dir);
    apply_v2_defaults(loaded);
    // Read after both calls, so the total covers waiting done by either the load or the one-time
    // step.
    EXPECT_EQ(faults.paused(), std::chrono::milliseconds(4630));
  }
  // unread separates "could not look" from "looked and found damage". Both leave defaults in
  // force, but here no copy is made and the file keeps its content.
  EXPECT_TRUE(loaded.unread);
  EXPECT_FALSE(loaded.may_save);
  EXPECT_EQ(loaded.settings.printer, "");
  EXPECT_EQ(loaded.notice, "Не удалось прочитать настройки: файл " + settings_path +
                               " занят другой программой (" + platform::fs_fault_error(platform::FsFault::busy).text() +
                               "). Пока действуют настройки по умолчанию; настройки из файла вступят в силу, как "
                               "только его удастся прочитать, а до тех пор он не будет перезаписан");
  EXPECT_EQ(slurp(settings_path), settings_file_text(mine));
  EXPECT_FALSE(fs::exists(dir + "/settings.corrupt.json"));
}

TEST_F(Startup, SettingsHeldForAMomentLoadWhole) {
  Settings mine;
  mine.printer = "Zebra";
  spit(settings_path, settings_file_text(mine));
  platform::FsFaults faults;
  // Six opens fail and the next one goes through, so the load has to keep trying past the sixth
  // failure and then report nothing.
  faults.inject_times(platform::FsCall::create, platform::FsFault::busy, 6,
                      [](std::string_view p) { return named(p, "settings.json"); });
  LoadedSettings loaded = load_settings_at_start(dir);
  EXPECT_EQ(loaded.notice, "");
  EXPECT_FALSE(loaded.unread);
  EXPECT_EQ(loaded.settings, mine);
}

// A stats.sqlite that another program holds through every try: the history
// is intact and stays where it is, and the notice says why and what becomes
// of the rows meanwhile.
TEST_F(Startup, StatsHeldThroughEveryTryFallBackToMemoryAndSaySo) {
  // The first open leaves a real stats.sqlite behind and its result is dropped at once, so the
  // held run below meets an existing file instead of creating one.
  fs::create_directories(dir);
  { ASSERT_TRUE(open_stats_at_start().db); }
  OpenedStats s;
  {
    platform::FsFaults faults;
    // SQLite opens files through its own layer, so the faults have to be extended to it before the
    // rule for stats.sqlite is set.
    faults.cover_sqlite();
    faults.inject(platform::FsCall::create, platform::FsFault::busy,
                  [](std::string_view p) { return named(p, "stats.sqlite"); });
    s = open_stats_at_start();
  }
  // A held file still yields a usable database, here one in memory. The held flag tells it apart
  // from a normal open.
  ASSERT_TRUE(s.db);
  EXPECT_TRUE(s.held);
  EXPECT_EQ(s.notice, "История печати пока ведётся в памяти (файл занят другой программой: " +
                          platform::fs_fault_error(platform::FsFault::busy).text() + "); её строки будут записаны в " +
                          dir + "/stats.sqlite, как только файл освободится");
  for (auto& e : fs::directory_iterator(dir))
    EXPECT_FALSE(e.path().filename().string().starts_with("stats.corrupt-")) << e.path();
}

TEST_F(Startup, HealthyStatsOpenWithoutNotice) {
  OpenedStats s = open_stats_at_start();
  EXPECT_TRUE(s.db);
  EXPECT_EQ(s.notice, "");
}

TEST_F(Startup, MovingStatsAsideTakesTheJournalFilesAndReplacesNothing) {
  spit(dir + "/stats.sqlite", "db");
  spit(dir + "/stats.sqlite-journal", "j");
  spit(dir + "/stats.sqlite-shm", "s");
  // The companion files must travel with the database. SQLite finds a journal by name, so one left
  // behind could be rolled back into a fresh stats.sqlite.
  ASSERT_TRUE(move_stats_aside(dir + "/stats.sqlite", dir + "/aside.sqlite"));
  EXPECT_EQ(slurp(dir + "/aside.sqlite"), "db");
  EXPECT_EQ(slurp(dir + "/aside.sqlite-journal"), "j");
  EXPECT_EQ(slurp(dir + "/aside.sqlite-shm"), "s");
  EXPECT_FALSE(fs::exists(dir + "/stats.sqlite-journal"));
  spit(dir + "/stats.sqlite", "new");
  // The target name is taken now, so the move is refused and both databases keep their bytes. An
  // earlier rescued copy is thus not lost to a later one.
  EXPECT_FALSE(move_stats_aside(dir + "/stats.sqlite", dir + "/aside.sqlite"));
  EXPECT_EQ(slurp(dir + "/aside.sqlite"), "db");
  EXPECT_EQ(slurp(dir + "/stats.sqlite"), "new");
}

TEST_F(Startup, DamagedStatsAreMovedAsideAndAFreshFileMade) {
  // 4096 bytes of x lack the header an SQLite database starts with, so the content cannot be read
  // as one.
  spit(dir + "/stats.sqlite", std::string(4096, 'x'));
  OpenedStats s = open_stats_at_start();
  ASSERT_TRUE(s.db);
  EXPECT_EQ(s.notice.rfind("История печати была повреждена. Копия сохранена: " + dir + "/stats.corrupt-", 0), 0u)
      << s.notice;
  std::string moved;
  for (auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    // The part of the name after the prefix is not fixed, so the folder is searched. The suffix
    // test skips companions such as a name ending in .sqlite-journal.
    if (name.starts_with("stats.corrupt-") && name.ends_with(".sqlite")) moved = e.path().string();
  }
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(slurp(moved), std::string(4096, 'x'));
  EXPECT_TRUE(fs::exists(dir + "/stats.sqlite"));  // the fresh database
}

TEST_F(Startup, StatsThatCannotBeMovedFallBackToMemory) {
  fs::create_directories(dir + "/stats.sqlite");  // a folder: cannot be opened, cannot be linked
  OpenedStats s = open_stats_at_start();
  ASSERT_TRUE(s.db);
  EXPECT_EQ(s.notice, "История печати недоступна; до перезапуска используется временная история (на месте файла " +
                          dir + "/stats.sqlite находится папка)");
  // The folder must survive as it was, since the fallback neither removes nor renames it.
  EXPECT_TRUE(fs::is_directory(dir + "/stats.sqlite"));
}

TEST_F(Startup, StatsTableOfAnotherLayoutIsMovedAsideAndAFreshFileMade) {
  fs::create_directories(dir);
  {
    sqlite3* raw = nullptr;
    sqlite3_open((dir + "/stats.sqlite").c_str(), &raw);
    // A valid database whose events table has only id and at. SQLite opens it without complaint,
    // so the damage is found by looking at the columns.
    sqlite3_exec(raw, "create table events(id integer primary key, at text)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
  }
  OpenedStats s = open_stats_at_start();
  ASSERT_TRUE(s.db);
  EXPECT_EQ(s.notice.rfind("История печати была повреждена. Копия сохранена: " + dir + "/stats.corrupt-", 0), 0u)
      << s.notice;
  // The fresh file takes rows.
  EXPECT_EQ(sqlite3_exec(s.db.get(), "insert into events(at,result,cell) values('t','printed','1')", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
}

// Another program (or the running instance) holds the file past the busy
// time-out: the history is intact and stays where it is.
TEST_F(Startup, BusyStatsAreNeitherMovedNorTakenForDamage) {
  fs::create_directories(dir);
  const std::string path = dir + "/stats.sqlite";
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // The table has the full layout and its row is committed before the exclusive transaction
  // starts, so the lock is the only obstacle to opening the file.
  sqlite3_exec(other,
               "create table events(id integer primary key,at text not null,code_hash text,cell text,"
               "result text not null,error text default '',repeat integer default 0,printer text default '',"
               "marketplace text not null default 'wb',full_address text not null default '');"
               "insert into events(at,result) values('t','printed');begin exclusive",
               nullptr, nullptr, nullptr);
  OpenedStats s = open_stats_at_start();
  // The lock is released only after the open under test has returned, and before the row count
  // below needs to read the file.
  sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_TRUE(s.db);
  EXPECT_TRUE(s.held);
  EXPECT_EQ(s.notice.rfind("История печати пока ведётся в памяти (", 0), 0u) << s.notice;
  for (auto& e : fs::directory_iterator(dir))
    EXPECT_FALSE(e.path().filename().string().starts_with("stats.corrupt-")) << e.path();
  sqlite3* check = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &check), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(check, "select count(*) from events", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // The single row written by the other connection is still there, so the file was neither
  // replaced nor emptied.
  EXPECT_EQ(sqlite3_column_int(st, 0), 1);
  sqlite3_finalize(st);
  sqlite3_close(check);
}

// A launch killed mid-save leaves its temporary file; the next start removes
// those whose process has gone and nothing else.
TEST_F(Startup, TemporaryFilesOfEndedWritersAreRemovedAndNothingElse) {
  // A process that has run and been waited for gives an id that was real but is no longer in use.
  auto ended = platform::start_process("/bin/true", {});
  ASSERT_TRUE(ended);
  ASSERT_EQ((*ended)->wait_for(std::chrono::seconds(30)), 0);
  const std::string dead = std::to_string((*ended)->id());
  // The system may give an id out again. If that has happened already, the test stops here, since
  // the files below would then belong to a running process.
  ASSERT_FALSE(platform::process_running((*ended)->id()));
  const std::string live = std::to_string(platform::current_process_id());
  const std::vector<std::string> gone = {"settings." + dead + "-1.tmp", "settings." + dead + "-17.tmp",
                                         "ozon-native-host." + dead + "-2.tmp"};
  // The names below the first two each break one part of the pattern: prefix, process id, counter
  // or extension. The 20-digit id exceeds the 64-bit range, so it must be rejected rather than
  // wrapped to some other id.
  const std::vector<std::string> kept = {
      "settings." + live + "-1.tmp",  // a writer that still runs
      "ozon-native-host." + live + "-4.tmp",
      "settings.json",
      "settings.tmp",
      "settings." + dead + ".tmp",
      "settings." + dead + "-x.tmp",
      "settings.-1.tmp",
      "settings." + dead + "-1.json",
      "stats." + dead + "-1.tmp",
      "settings.99999999999999999999-1.tmp",
  };
  for (const auto& name : gone) spit(dir + "/" + name, "{\"printer\":\"x\"");
  for (const auto& name : kept) spit(dir + "/" + name, "{}");
  // Its name matches in full and its process has ended, but it is a folder, so the clean-up must
  // leave it.
  fs::create_directory(dir + "/settings." + dead + "-5.tmp");

  remove_crash_leftovers(dir);

  for (const auto& name : gone) EXPECT_FALSE(fs::exists(dir + "/" + name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir + "/" + name)) << name;
  EXPECT_TRUE(fs::is_directory(dir + "/settings." + dead + "-5.tmp"));
}

TEST(Processes, OnlyARunningIdCountsAsRunning) {
  EXPECT_TRUE(platform::process_running(platform::current_process_id()));
  EXPECT_TRUE(platform::process_running(1));  // not ours to inspect, still running
  // On POSIX, kill reads 0 and -1 as groups of processes, so a plain signal probe would succeed
  // for them. They have to be refused before asking the system.
  EXPECT_FALSE(platform::process_running(0));
  EXPECT_FALSE(platform::process_running(-1));
}

TEST(Notices, JoinWithMiddleDot) {
  // The separator appears only between two non-empty notices, so a single one is shown without a
  // stray dot.
  EXPECT_EQ(join_notices("a", "b"), "a · b");
  EXPECT_EQ(join_notices("", "b"), "b");
  EXPECT_EQ(join_notices("a", ""), "a");
}

}  // namespace
}  // namespace morvane
