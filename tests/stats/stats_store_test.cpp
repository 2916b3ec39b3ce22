#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <thread>

#include "core/stats_event.h"
#include "shell/headless_shell.h"
#include "stats/stats_store.h"
#include "support/test_world.h"

namespace morvane {
namespace {

std::vector<std::string> columns(sqlite3* db) {
  std::vector<std::string> out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "pragma table_info(events)", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
  sqlite3_finalize(st);
  return out;
}

std::vector<std::vector<std::string>> rows(sqlite3* db, const char* sql) {
  std::vector<std::vector<std::string>> out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      auto* t = sqlite3_column_text(st, i);
      row.emplace_back(t ? reinterpret_cast<const char*>(t) : "<null>");
    }
    out.push_back(row);
  }
  sqlite3_finalize(st);
  return out;
}

void exec(sqlite3* db, const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

const std::vector<std::string> kAllColumns = {"id",     "at",    "code_hash", "cell",        "result",      "error",
                                              "repeat", "printer", "marketplace", "full_address"};

TEST(StatsStore, NewFileGetsAllTenColumnsInOrder) {
  testing::TestWorld world(false);
  auto db = open_stats_db();
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(columns(db->get()), kAllColumns);
  EXPECT_TRUE(std::filesystem::exists(world.data_dir() + "/stats.sqlite"));
  // A second open changes nothing.
  db->reset();
  auto again = open_stats_db();
  ASSERT_TRUE(again);
  EXPECT_EQ(columns(again->get()), kAllColumns);
}

TEST(StatsStore, MigrationAddsOnlyWhatIsMissingAndKeepsOldRows) {
  testing::TestWorld world(false);
  std::string path = world.data_dir() + "/stats.sqlite";
  std::filesystem::create_directories(world.data_dir());
  {
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    exec(raw,
         "create table events(id integer primary key,at text not null,code_hash text,cell text,result text not "
         "null,error text default '',repeat integer default 0,printer text default '',marketplace text not null "
         "default 'wb');insert into events(at,result,marketplace) values('2026-01-01T00:00:00','printed','ozon')");
    sqlite3_close(raw);
  }
  auto db = open_stats_db();
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(columns(db->get()), kAllColumns);
  auto r = rows(db->get(), "select marketplace, full_address from events");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], (std::vector<std::string>{"ozon", ""}));
}

TEST(StatsStore, NotADatabaseFailsWithSqliteText) {
  testing::TestWorld world(false);
  testing::spit(world.data_dir() + "/stats.sqlite", std::string(4096, 'x'));
  auto db = open_stats_db();
  ASSERT_FALSE(db);
  EXPECT_NE(db.error().find("not a database"), std::string::npos) << db.error();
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
  EXPECT_EQ(r[0], (std::vector<std::string>{"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "12",
                                            "ул. Ленина, 1", "printed", "", "1", "Zebra", "ozon", "19"}));
  EXPECT_EQ(r[1], (std::vector<std::string>{"", "", "", "not_found", "нет", "0", "", "wb", "19"}));
}

TEST(StatsStore, RecordEventOnForeignLayoutIsDroppedSilently) {
  auto db = open_memory_stats_db();
  ASSERT_TRUE(db);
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
  EXPECT_EQ(rows(core->stats.value.get(), "select count(*) from events")[0][0], "400");
}

TEST(StatsStore, StatsChangedIsSentOnlyOnceTheAppIsSet) {
  auto core = make_core(CoreInit{});
  emit_stats_changed(*core);  // no handle yet: nothing, no failure
  auto app = std::make_shared<shell::HeadlessShell>();
  std::vector<std::pair<std::string, nlohmann::json>> seen;
  app->add_event_listener([&](std::string_view e, const nlohmann::json& p) { seen.emplace_back(std::string(e), p); });
  core->app.set(app);
  emit_stats_changed(*core);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "stats-changed");
  EXPECT_TRUE(seen[0].second.is_null());
}

}  // namespace
}  // namespace morvane
