/*
 * Checks how the statistics database is opened, brought up to date, filled and copied, using real
 * SQLite files and in-memory databases. The file tests mostly prepare stats.sqlite in the
 * TestWorld's data folder through raw SQLite calls, run open_stats_db, and then look at the handle
 * or at the error's text, damaged and busy marks. The recording tests move a memory database into
 * a core, call record_event, and read the table back under the core's stats mutex. The TestWorld
 * has to exist before a path is taken from it. Reading goes through plain SQLite helpers, so the
 * store's own code does not vouch for itself.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <thread>

#include "core/events_table.h"
#include "core/stats_event.h"
#include "platform/fs.h"
#include "platform/fs_faults.h"
#include "shell/headless_shell.h"
#include "stats/stats_store.h"
#include "support/case_name.h"
#include "support/test_world.h"

namespace morvane {
namespace {

// Result column 1 of table_info is the column's name, and the rows come in table order. A missing
// table gives an empty list, not an error.
std::vector<std::string> columns(sqlite3* db) {
  std::vector<std::string> out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "pragma table_info(events)", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
  sqlite3_finalize(st);
  return out;
}

// Gives every value as text, with NULL as "<null>" so that it differs from an empty string. If the
// statement cannot be prepared, st stays null, the step does not return a row and the result is
// empty; a broken query therefore looks like an empty table, which is why callers check the size
// first.
std::vector<std::vector<std::string>> rows(sqlite3* db, const char* sql) {
  std::vector<std::vector<std::string>> out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      // SQLite owns this text and drops it at the next step, so it is copied into the row at once.
      auto* t = sqlite3_column_text(st, i);
      row.emplace_back(t ? reinterpret_cast<const char*>(t) : "<null>");
    }
    out.push_back(row);
  }
  sqlite3_finalize(st);
  return out;
}

// The assertion returns only from this helper: a failed statement marks the test as failed, but
// the test itself runs on.
void exec(sqlite3* db, const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

// This is the order in the file, where added columns come last. The insert statement has its own
// order, with full_address right after cell.
const std::vector<std::string> kAllColumns = {"id",     "at",    "code_hash", "cell",        "result",      "error",
                                              "repeat", "printer", "marketplace", "full_address"};

TEST(StatsStore, NewFileGetsAllTenColumnsInOrder) {
  testing::TestWorld world(false);
  auto db = open_stats_db();
  ASSERT_TRUE(db) << db.error().text;
  EXPECT_EQ(columns(db->get()), kAllColumns);
  EXPECT_TRUE(std::filesystem::exists(world.data_dir() + "/stats.sqlite"));
  // A second open changes nothing.
  db->reset();
  // The first handle is closed by now, so this open meets a finished table and must not try to add
  // the two columns again.
  auto again = open_stats_db();
  ASSERT_TRUE(again);
  EXPECT_EQ(columns(again->get()), kAllColumns);
}

// The statements are made from the one column list; files and readers rely on
// their exact texts.
TEST(StatsStore, StatementsReadWordForWord) {
  // Nine of the ten columns are named. The id is left out because SQLite fills in an integer
  // primary key by itself.
  EXPECT_EQ(events_insert_statement(),
            "insert into events(at,code_hash,cell,full_address,result,error,repeat,printer,marketplace) "
            "values(?,?,?,?,?,?,?,?,?)");
  std::vector<std::string> added;
  for (const EventsColumn& c : kEventsColumns)
    if (c.added) added.push_back(events_add_column_statement(c));
  EXPECT_EQ(added, (std::vector<std::string>{"alter table events add column marketplace text not null default 'wb'",
                                             "alter table events add column full_address text not null default ''"}));
  auto db = open_memory_stats_db();
  ASSERT_TRUE(db);
  // The schema statement makes just the original eight columns; the two alter statements bring a
  // new database to ten, along the same path an old file takes.
  EXPECT_EQ(events_schema_statement(),
            "create table if not exists events(id integer primary key,at text not null,code_hash text,cell text,\n"
            "             result text not null,error text default '',repeat integer default 0,printer text default '')");
  // SQLite keeps the statement that made the table, with the added columns after it.
  EXPECT_EQ(rows(db->get(), "select sql from sqlite_master where name='events'"),
            (std::vector<std::vector<std::string>>{
                {"CREATE TABLE events(id integer primary key,at text not null,code_hash text,cell text,\n"
                 "             result text not null,error text default '',repeat integer default 0,printer text "
                 "default '', marketplace text not null default 'wb', full_address text not null default '')"}}));
}

TEST(StatsStore, MigrationAddsOnlyWhatIsMissingAndKeepsOldRows) {
  testing::TestWorld world(false);
  std::string path = world.data_dir() + "/stats.sqlite";
  // SQLite creates a missing file but not a missing folder.
  std::filesystem::create_directories(world.data_dir());
  {
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    // This layout lies between the old and the present one: marketplace is there, full_address is
    // not. Adding both columns blindly would fail on the duplicate name.
    exec(raw,
         "create table events(id integer primary key,at text not null,code_hash text,cell text,result text not "
         "null,error text default '',repeat integer default 0,printer text default '',marketplace text not null "
         "default 'wb');insert into events(at,result,marketplace) values('2026-01-01T00:00:00','printed','ozon')");
    sqlite3_close(raw);
  }
  auto db = open_stats_db();
  ASSERT_TRUE(db) << db.error().text;
  EXPECT_EQ(columns(db->get()), kAllColumns);
  auto r = rows(db->get(), "select marketplace, full_address from events");
  ASSERT_EQ(r.size(), 1u);
  // The old row keeps its own "ozon" instead of the default 'wb', while the new column is filled
  // with its default, an empty text.
  EXPECT_EQ(r[0], (std::vector<std::string>{"ozon", ""}));
}

TEST(StatsStore, NotADatabaseFailsWithSqliteText) {
  testing::TestWorld world(false);
  // The content must not be empty, since SQLite takes a zero-length file for a new database. It
  // reads the header only when first used, so the failure comes from a statement and not from
  // sqlite3_open.
  testing::spit(world.data_dir() + "/stats.sqlite", std::string(4096, 'x'));
  auto db = open_stats_db();
  ASSERT_FALSE(db);
  EXPECT_NE(db.error().text.find("not a database"), std::string::npos) << db.error().text;
  EXPECT_TRUE(db.error().damaged);
}

// A statistics file made by hand with the given statements.
void make_file(const std::string& path, const std::string& sql) {
  // SQLite does not make folders, so the parent comes first. The connection is closed before
  // returning, leaving no lock for the store to run into.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  sqlite3* raw = nullptr;
  sqlite3_open(path.c_str(), &raw);
  exec(raw, sql.c_str());
  sqlite3_close(raw);
}

// The eight original columns, without marketplace and full_address. The view case below renames
// the table by position: "create table " is 13 characters long, so the six letters of "events"
// begin at offset 13. Changing the start of this text breaks that replacement.
constexpr const char* kOldLayout =
    "create table events(id integer primary key,at text not null,code_hash text,cell text,result text not "
    "null,error text default '',repeat integer default 0,printer text default '')";

struct UnusableFile {
  const char* name;
  std::string sql;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const UnusableFile& c, std::ostream* os) { *os << c.name; }

class StatsFileThatCannotTakeRows : public ::testing::TestWithParam<UnusableFile> {};

// Each of these opens in SQLite, but every row written to it would be lost.
TEST_P(StatsFileThatCannotTakeRows, CountsAsDamaged) {
  testing::TestWorld world(false);
  make_file(world.data_dir() + "/stats.sqlite", GetParam().sql);
  auto db = open_stats_db();
  ASSERT_FALSE(db);
  EXPECT_TRUE(db.error().damaged) << db.error().text;
  EXPECT_FALSE(db.error().text.empty());
}

// The layouts fail in different ways. The first lacks several columns. The second shows columns
// like a table's, but SQLite refuses inserts into a view that has no trigger for them. The third
// already has both later columns, so there is nothing to migrate and only the missing error column
// gives it away.
INSTANTIATE_TEST_SUITE_P(
    Layouts, StatsFileThatCannotTakeRows,
    ::testing::Values(
        UnusableFile{"TableWithoutCell", "create table events(id integer primary key,at text not null,result text)"},
        UnusableFile{"ViewOfAnotherTable",
                     std::string(kOldLayout).replace(13, 6, "old_events") +
                         ";create view events as select * from old_events"},
        UnusableFile{"TableWithoutError",
                     "create table events(id integer primary key,at text not null,code_hash text,cell text,"
                     "result text not null,repeat integer,printer text,marketplace text,full_address text)"}),
    morvane::testing::CaseName());

TEST(StatsStore, DamagedTablePageCountsAsDamaged) {
  testing::TestWorld world(false);
  const std::string path = world.data_dir() + "/stats.sqlite";
  std::string sql = kOldLayout;
  // 2000 rows with a 100-digit cell take over 200'000 bytes, enough to spread the table over
  // dozens of pages.
  sql += ";with recursive n(i) as (select 1 union all select i+1 from n where i<2000) "
         "insert into events(at,cell,result) select 't', printf('%0100d', i), 'printed' from n";
  make_file(path, sql);
  // Page 5 lies inside the table's b-tree; filled with 0xFF it is no page at all.
  std::string bytes = testing::slurp(path);
  // Makes sure that page 5 exists in full before it is overwritten; otherwise the replacement
  // could lengthen the file instead of damaging it.
  ASSERT_GT(bytes.size(), 6u * 4096);
  // SQLite numbers pages from 1, so page 5 starts at 4 × 4096 = 16384. Header and schema on page 1
  // stay intact, so the damage shows only when the table itself is read.
  bytes.replace(4 * 4096, 4096, std::string(4096, '\xff'));
  testing::spit(path, bytes);
  auto db = open_stats_db();
  ASSERT_FALSE(db);
  EXPECT_TRUE(db.error().damaged) << db.error().text;
}

TEST(StatsStore, ReadOnlyFileOpensThoughItsMigrationFails) {
  testing::TestWorld world(false);
  const std::string path = world.data_dir() + "/stats.sqlite";
  make_file(path, std::string(kOldLayout) + ";insert into events(at,result) values('t','printed')");
  // A write version above 2 in the header makes SQLite treat the file as
  // read-only, whoever runs the test.
  std::string bytes = testing::slurp(path);
  // Offset 18 holds the write version. The read version at offset 19 is left as it was, so the
  // rows can still be read.
  bytes[18] = 3;
  testing::spit(path, bytes);
  auto db = open_stats_db();
  ASSERT_TRUE(db) << db.error().text;
  // Eight columns, not ten: neither alter statement could write, and the file still opens so that
  // its history can be read.
  EXPECT_EQ(columns(db->get()).size(), 8u);
}

TEST(StatsStore, LockedFileIsBusyNotDamaged) {
  testing::TestWorld world(false);
  const std::string path = world.data_dir() + "/stats.sqlite";
  make_file(path, std::string(kOldLayout));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // An exclusive transaction keeps readers out too. Everything runs on one thread, so the lock
  // cannot be released until open_stats_db has given up.
  exec(other, "begin exclusive");
  auto db = open_stats_db();  // waits out the 5 s busy time-out
  exec(other, "rollback");
  sqlite3_close(other);
  // The checks wait until the other connection is closed, because a failed ASSERT_FALSE leaves the
  // test at once and would leak it.
  ASSERT_FALSE(db);
  EXPECT_FALSE(db.error().damaged) << db.error().text;
  EXPECT_NE(db.error().text.find("locked"), std::string::npos) << db.error().text;
}

// Narrows the fault plans to the database itself; a name such as stats.sqlite-journal does not
// match.
bool is_stats_file(std::string_view path) { return platform::path_file_name(path) == "stats.sqlite"; }

// Counts through a connection of its own, so it sees what has reached the file. It returns -1 if
// the query fails, which no real count can equal.
int count_rows(const std::string& path) {
  sqlite3* raw = nullptr;
  sqlite3_open(path.c_str(), &raw);
  auto r = rows(raw, "select count(*) from events");
  sqlite3_close(raw);
  return r.size() == 1 ? std::stoi(r[0][0]) : -1;
}

// Another program holds stats.sqlite at start for a moment (the fault plans
// reach SQLite's own opens): SQLite gives up on it or falls back to reading
// only, and every row of the run would be lost. The file is waited for and
// opened for writing once it is free, whichever way SQLite met it.
TEST(StatsStore, AFileHeldForAMomentIsOpenedForWriting) {
  testing::TestWorld world(false);
  const std::string path = world.data_dir() + "/stats.sqlite";
  make_file(path, std::string(kOldLayout) + ";insert into events(at,result) values('t','printed')");
  for (int held : {1, 2, 6}) {
    SCOPED_TRACE(held);
    // Declared outside the block so that the handle outlives the fault plan; the insert below then
    // runs with no faults in place.
    std::expected<SqliteHandle, StatsOpenError> db;
    {
      platform::FsFaults faults;
      faults.cover_sqlite();
      faults.inject_times(platform::FsCall::create, platform::FsFault::busy, held, is_stats_file);
      db = open_stats_db();
      // Every planned failure was used up, so the opening went on trying until the file was free.
      EXPECT_EQ(faults.failures(platform::FsCall::create), held);
    }
    ASSERT_TRUE(db) << db.error().text;
    // Zero means writable. A successful open does not prove that, as SQLite may have fallen back
    // to reading only.
    EXPECT_EQ(sqlite3_db_readonly(db->get(), "main"), 0);
    exec(db->get(), "insert into events(at,result) values('t','printed')");
  }
  // One row from make_file and one from each of the three rounds.
  EXPECT_EQ(count_rows(path), 4);
}

TEST(StatsStore, AFileHeldThroughEveryTryIsBusyNotDamaged) {
  testing::TestWorld world(false);
  const std::string path = world.data_dir() + "/stats.sqlite";
  make_file(path, std::string(kOldLayout) + ";insert into events(at,result) values('t','printed')");
  std::expected<SqliteHandle, StatsOpenError> db;
  {
    platform::FsFaults faults;
    faults.cover_sqlite();
    // No count is given here, unlike in the test above, so the file stays held however often the
    // opening is tried.
    faults.inject(platform::FsCall::create, platform::FsFault::busy, is_stats_file);
    db = open_stats_db();
  }
  ASSERT_FALSE(db);
  EXPECT_FALSE(db.error().damaged);
  EXPECT_TRUE(db.error().busy);
  EXPECT_EQ(db.error().text,
            "файл занят другой программой: " + platform::fs_fault_error(platform::FsFault::busy).text());
  // Giving up must leave the file as it was, with its one row.
  EXPECT_EQ(count_rows(path), 1);
}

// The rows of the in-memory history reach the file in their order, each
// with its own time and fields, all of them or none.
TEST(StatsStore, CopiedRowsComeInOrderAllOrNone) {
  testing::TestWorld world(false);
  auto file = open_stats_db();
  ASSERT_TRUE(file) << file.error().text;
  // This row takes id 1, which the first row in memory has as well. The copies need ids of their
  // own, or they would clash with it.
  exec(file->get(), "insert into events(at,cell,result) values('2026-01-01T09:00:00','7','printed')");
  auto memory = open_memory_stats_db();
  ASSERT_TRUE(memory);
  exec(memory->get(),
       "insert into events(at,code_hash,cell,full_address,result,error,repeat,printer,marketplace) values"
       "('2026-02-01T10:00:00','h1','1','a1','printed','',1,'P','ozon'),"
       "('2026-02-01T10:00:01','','2','','error','нет бумаги',0,'P','wb')");
  // The trigger lets the first copied row in and refuses the second. raise(abort) undoes only the
  // statement it stops, so the first row disappears only if the whole copy is one transaction.
  exec(file->get(),
       "create trigger refuse before insert on events when new.cell='2' begin select raise(abort,'refused'); end");
  auto refused = copy_event_rows(memory->get(), file->get());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "refused");
  const char* all = "select at,code_hash,cell,full_address,result,error,repeat,printer,marketplace from events order by id";
  EXPECT_EQ(rows(file->get(), all).size(), 1u) << "none of them";

  exec(file->get(), "drop trigger refuse");
  // The same copy succeeds after the refusal, so the failed try left no open transaction behind.
  ASSERT_TRUE(copy_event_rows(memory->get(), file->get()));
  const auto r = rows(file->get(), all);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0][2], "7");
  EXPECT_EQ(r[1], (std::vector<std::string>{"2026-02-01T10:00:00", "h1", "1", "a1", "printed", "", "1", "P", "ozon"}));
  EXPECT_EQ(r[2], (std::vector<std::string>{"2026-02-01T10:00:01", "", "2", "", "error", "нет бумаги", "0", "P", "wb"}));
}

TEST(StatsStore, AFolderInItsPlaceIsSaidPlainly) {
  testing::TestWorld world(false);
  // A folder stands where the file should be. That is not damage to the statistics, so the damaged
  // mark must stay unset and the text must name the path.
  std::filesystem::create_directories(testing::utf8_path(stats_db_path()));
  auto db = open_stats_db();
  ASSERT_FALSE(db);
  EXPECT_FALSE(db.error().damaged);
  EXPECT_EQ(db.error().text, "на месте файла " + stats_db_path() + " находится папка");
}

TEST(StatsStore, EmptyFieldsAreStoredAsTextNeverNull) {
  auto db = open_memory_stats_db();
  ASSERT_TRUE(db);
  // The handle moves into the core, so from here on the database is reached through core->stats.
  auto core = make_core(CoreInit{{}, nullptr, std::move(*db), {}, ""});
  record_event(*core, {.result = "printed", .marketplace = "wb"});
  std::lock_guard lock(core->stats.mutex);
  // typeof yields 'null' for a NULL and 'text' for an empty string, a difference that comparing
  // the values as text could hide.
  auto r = rows(core->stats.value.get(),
                "select typeof(code_hash),typeof(cell),typeof(full_address),typeof(error),typeof(printer) "
                "from events");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], (std::vector<std::string>(5, "text")));
}

TEST(StatsStore, RecordEventWritesHashedCodeAndAllFields) {
  testing::TestWorld world(false);
  auto db = open_memory_stats_db();
  ASSERT_TRUE(db);
  auto core = make_core(CoreInit{{}, nullptr, std::move(*db), {}, ""});
  record_event(*core, {.code = "abc",
                       .cell = "12",
                       .full_address = "ул. Ленина, 1",
                       .result = "printed",
                       .repeat = true,
                       .printer = "Zebra",
                       .marketplace = "ozon"});
  record_event(*core, {.result = "not_found", .error = "нет", .marketplace = "wb"});
  std::lock_guard lock(core->stats.mutex);
  auto r = rows(core->stats.value.get(),
                "select code_hash,cell,full_address,result,error,repeat,printer,marketplace,length(at) from events "
                "order by id");
  ASSERT_EQ(r.size(), 2u);
  // The first value is the SHA-256 digest of "abc"; the code itself is not stored. 19 is the
  // length of a time such as 2026-01-01T00:00:00.
  EXPECT_EQ(r[0], (std::vector<std::string>{"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "12",
                                            "ул. Ленина, 1", "printed", "", "1", "Zebra", "ozon", "19"}));
  // An empty code is stored as an empty text, not as the digest of an empty string.
  EXPECT_EQ(r[1], (std::vector<std::string>{"", "", "", "not_found", "нет", "0", "", "wb", "19"}));
}

TEST(StatsStore, RecordEventOnForeignLayoutIsDroppedSilently) {
  auto db = open_memory_stats_db();
  ASSERT_TRUE(db);
  // The table keeps its name but lacks most of the columns the insert statement names, so SQLite
  // rejects the insert.
  exec(db->get(), "drop table events; create table events(id integer primary key, at text)");
  auto core = make_core(CoreInit{{}, nullptr, std::move(*db), {}, ""});
  // Must not throw or crash.
  record_event(*core, {.code = "x", .cell = "1", .result = "printed", .marketplace = "wb"});
  std::lock_guard lock(core->stats.mutex);
  EXPECT_TRUE(rows(core->stats.value.get(), "select * from events").empty());
}

TEST(StatsStore, ConcurrentWritersLoseNoRow) {
  auto db = open_memory_stats_db();
  ASSERT_TRUE(db);
  auto core = make_core(CoreInit{{}, nullptr, std::move(*db), {}, ""});
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&] {
      const StatsEvent row{.code = "c", .cell = "1", .result = "printed", .marketplace = "wb"};
      for (int i = 0; i < 100; ++i) record_event(*core, row);
    });
  for (auto& w : writers) w.join();
  std::lock_guard lock(core->stats.mutex);
  // 4 threads × 100 rows; a lower count would mean that an insert was lost when the writers met.
  EXPECT_EQ(rows(core->stats.value.get(), "select count(*) from events")[0][0], "400");
}

TEST(StatsStore, StatsChangedIsSentOnlyOnceTheAppIsSet) {
  auto core = make_core(CoreInit{});
  emit_stats_changed(*core);  // no handle yet: nothing, no failure
  auto app = std::make_shared<shell::HeadlessShell>();
  std::vector<std::pair<std::string, nlohmann::json>> seen;
  // The listener is in place before the app is set, so an event held back from the first call and
  // sent late would be seen too.
  app->add_event_listener([&](std::string_view e, const nlohmann::json& p) { seen.emplace_back(std::string(e), p); });
  core->app.set(app);
  emit_stats_changed(*core);
  // Exactly one event: the call made without an app is dropped, not queued.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "stats-changed");
  EXPECT_TRUE(seen[0].second.is_null());
}

}  // namespace
}  // namespace morvane
