// stats.sqlite held at start by another program (an antivirus, a backup or a
// sync client: platform_helper hold opens it with share mode 0, or sharing
// everything, for 2 s), against real Win32 and SQLite's win32 VFS (under wine
// in CI): the open waits for it and gets the file for writing, so no row of
// the run is lost at the next start.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

#include "platform/fs.h"
#include "stats/stats_store.h"
#include "support/case_name.h"
#include "support/file_holder.h"
#include "support/test_world.h"
#include "support/wait_limits.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

class HeldStats : public ::testing::TestWithParam<testing::HolderShare> {
 protected:
  testing::TestWorld world{false};
};

int count_rows(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "select count(*) from events", -1, &st, nullptr);
  const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
  sqlite3_finalize(st);
  return n;
}

TEST_P(HeldStats, TheRowsOfARunHeldAtStartAreInTheFileAfterARestart) {
  {
    auto first = open_stats_db();
    ASSERT_TRUE(first) << first.error().text;
    ASSERT_EQ(sqlite3_exec(first->get(), "insert into events(at,result) values('t','printed')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
  }
  auto holder = testing::hold_elsewhere(stats_db_path(), GetParam().share, 2000ms);
  ASSERT_TRUE(holder);
  {
    auto held = open_stats_db();
    ASSERT_TRUE(held) << held.error().text;
    EXPECT_EQ(sqlite3_db_readonly(held->get(), "main"), 0);
    EXPECT_EQ(sqlite3_exec(held->get(), "insert into events(at,result) values('t','printed')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(held->get());
  }
  EXPECT_EQ(holder->wait_for(testing::wait_limit(30s)), 0);
  auto restarted = open_stats_db();
  ASSERT_TRUE(restarted) << restarted.error().text;
  EXPECT_EQ(count_rows(restarted->get()), 2);
}

INSTANTIATE_TEST_SUITE_P(Shares, HeldStats, ::testing::ValuesIn(testing::both_shares()), testing::CaseName());

}  // namespace
}  // namespace morvane
