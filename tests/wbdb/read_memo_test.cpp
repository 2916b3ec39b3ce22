// Reads of the WB file that are answered from the last read while the file is
// in the same state: every answer must be the one a fresh read gives, row for
// row, however the file changes between reads.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "support/case_name.h"
#include "support/test_world.h"
#include "fixtures/wb_fixture.h"
#include "wbdb/wb_database.h"
#include "wbdb/wb_lookup.h"
#include "wbdb/wb_read.h"
#include "wbdb/wb_snapshot.h"

namespace morvane {
namespace {

using testing::WbFixture;
using testing::WbGoods;
using testing::WbValue;

WbGoods goods(std::string uid, WbValue cell, std::string code, WbValue mark) {
  WbGoods g;
  g.item_uid = std::move(uid);
  g.cell = std::move(cell);
  g.scanned_code = std::move(code);
  g.acceptance = std::move(mark);
  g.status = std::string("GOODS_READY");
  return g;
}

// Codes in every table the pass reads, two rows sharing a code, a code in an
// integer column.
WbFixture busy_fixture(bool indexes) {
  WbFixture f;
  f.indexes = indexes;
  f.goods = {goods("A", std::string("11"), "code-a", std::int64_t{5000}),
             goods("B1", std::string("12"), "code-b", std::int64_t{7000}),
             goods("B2", std::string("13"), "code-b", 7000.0),
             goods("C", WbValue{}, "code-c", std::string(" 6000 "))};
  f.goods[0].shk_code = std::int64_t{424242};
  f.goods[0].buyer_sid = std::string("buyer-1");
  for (int i = 0; i < 50; ++i) f.goods.push_back(testing::filler_goods(i, 1'700'000'000'000));
  f.foreign = {{std::string("far-1"), std::string("code-c"), WbValue{}}};
  f.pending = {{std::string("code-p"), WbValue{}}};
  f.try_on_buyers = {"buyer-1"};
  f.try_on_goods = {{"buyer-2", "B1"}};
  f.return_goods = {"C"};
  f.returned_goods = {"A"};
  return f;
}

// Writes the way the WB application does: in place, through SQLite, so the
// file keeps its identity and often its size.
void write_in_place(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

struct Step {
  std::string name;
  std::function<void(const std::string& path)> change;  // none: the file stays as it is
  std::vector<std::string> batch;
};

const std::vector<std::string> kBatch = {"code-a", "code-b", "code-c", "code-p", "424242", "far-1", "absent"};

std::vector<Step> steps() {
  auto same = [](const std::string&) {};
  return {
      {"first read", same, kBatch},
      {"same file, same batch", same, kBatch},
      {"same file, smaller batch", same, {"code-a"}},
      {"same file, first batch again", same, kBatch},
      {"cell moved in place, same size",
       [](const std::string& p) { write_in_place(p, "update goods_in_pick_point set cell = '14' where item_uid = 'A'"); },
       kBatch},
      {"unchanged after the move", same, kBatch},
      {"mark raised in place",
       [](const std::string& p) {
         write_in_place(p, "update goods_in_pick_point set acceptance_unix_timestamp = 9000 where item_uid = 'C'");
       },
       kBatch},
      {"row added in place",
       [](const std::string& p) {
         write_in_place(p, "insert into goods_in_pick_point(item_uid, cell, acceptance_unix_timestamp, status, "
                           "scanned_code) values('D', '20', 9500, 'GOODS_READY', 'code-d')");
       },
       {"code-a", "code-d"}},
      {"pending row gone in place", [](const std::string& p) { write_in_place(p, "delete from pending_goods"); },
       {"code-a", "code-d"}},
      {"sign table emptied in place", [](const std::string& p) { write_in_place(p, "delete from return_goods"); },
       kBatch},
      {"file replaced by a copy",
       [](const std::string& p) {
         ASSERT_EQ(testing::update_wb_fixture(p, "update goods_in_pick_point set status = 'ISSUED' where "
                                                 "item_uid = 'B2'"),
                   "");
       },
       kBatch},
      {"unchanged after the copy", same, kBatch},
  };
}

class WbReadMemoTest : public ::testing::TestWithParam<bool> {
 protected:
  testing::TestWorld world{false};
  std::string path = world.root() + "/wb_point_db.sqlite";
  std::shared_ptr<WbDatabase> wb = make_wb_database(Settings{}, path);

  // What a pass would read on a connection of its own, nothing kept.
  LookupSnapshot fresh(const std::vector<std::string>& batch) {
    auto db = open_wb_db(path);
    EXPECT_TRUE(db);
    auto snap = read_snapshot(db->get(), batch, true, true);
    EXPECT_TRUE(snap) << snap.error();
    return snap.value_or(LookupSnapshot{});
  }

  std::optional<std::int64_t> fresh_max() {
    auto db = open_wb_db(path);
    EXPECT_TRUE(db);
    auto max = previous_max_query(db->get());
    EXPECT_TRUE(max) << max.error();
    return max.value_or(std::nullopt);
  }
};

TEST_P(WbReadMemoTest, KeptAnswersEqualFreshReadsAsTheFileChanges) {
  ASSERT_EQ(testing::write_wb_fixture(path, busy_fixture(GetParam())), "");
  std::uint64_t reads_before = 0;
  for (const Step& step : steps()) {
    SCOPED_TRACE(step.name);
    step.change(path);
    reads_before = wb->reads.file_reads();
    auto gated = read_pass_snapshot(*wb, path, step.batch, false);
    ASSERT_TRUE(gated) << gated.error();
    EXPECT_EQ(*gated, fresh(step.batch));
    EXPECT_EQ(wb_previous_max(*wb, path), fresh_max());
  }
  // The last step changed nothing: both answers came from what was kept.
  EXPECT_EQ(wb->reads.file_reads(), reads_before);
}

TEST_P(WbReadMemoTest, AnUnchangedFileIsReadOncePerBatch) {
  ASSERT_EQ(testing::write_wb_fixture(path, busy_fixture(GetParam())), "");
  ASSERT_TRUE(read_pass_snapshot(*wb, path, kBatch, false));
  const auto reads = wb->reads.file_reads();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(read_pass_snapshot(*wb, path, kBatch, false));
  EXPECT_EQ(wb->reads.file_reads(), reads);
  ASSERT_TRUE(read_pass_snapshot(*wb, path, {"code-a"}, false));  // another batch is read
  EXPECT_EQ(wb->reads.file_reads(), reads + 1);
}

TEST_P(WbReadMemoTest, WhatIsReadWhileTheJournalIsThereIsNotKept) {
  ASSERT_EQ(testing::write_wb_fixture(path, busy_fixture(GetParam())), "");
  ASSERT_TRUE(read_pass_snapshot(*wb, path, kBatch, true));
  const auto reads = wb->reads.file_reads();
  ASSERT_TRUE(read_pass_snapshot(*wb, path, kBatch, false));
  EXPECT_EQ(wb->reads.file_reads(), reads + 1);
}

// The worker's previous maximum on a file without indexes reads the scanned
// code's batch in the same walk; the first pass for that code then reads
// nothing, and its snapshot is a fresh read's.
TEST_P(WbReadMemoTest, TheWorkersWalkServesTheFirstPass) {
  ASSERT_EQ(testing::write_wb_fixture(path, busy_fixture(GetParam())), "");
  EXPECT_EQ(wb_previous_max(*wb, path, "code-a"), fresh_max());
  const auto reads = wb->reads.file_reads();
  auto first = read_pass_snapshot(*wb, path, {"code-a"}, false);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, fresh({"code-a"}));
  EXPECT_EQ(wb->reads.file_reads(), GetParam() ? reads + 1 : reads);  // indexed: the pass reads cheaply
}

INSTANTIATE_TEST_SUITE_P(Indexes, WbReadMemoTest, ::testing::Values(false, true),
                         [](const auto& tested) { return tested.param ? "Indexed" : "Unindexed"; });

struct MaxCase {
  std::string name;
  std::vector<WbValue> marks;
};
std::ostream& operator<<(std::ostream& os, const MaxCase& c) { return os << c.name; }

class WbWalkMax : public ::testing::TestWithParam<MaxCase> {};

// The maximum taken in the goods walk is the previous-maximum query's, for
// every mix of value classes SQLite's max() orders.
TEST_P(WbWalkMax, EqualsThePreviousMaximumQuery) {
  testing::TestWorld world(false);
  const std::string path = world.root() + "/wb_point_db.sqlite";
  WbFixture f;
  for (std::size_t i = 0; i < GetParam().marks.size(); ++i)
    f.goods.push_back(goods("u" + std::to_string(i), std::string("1"), "c" + std::to_string(i), GetParam().marks[i]));
  ASSERT_EQ(testing::write_wb_fixture(path, f), "");
  auto db = open_wb_db(path);
  ASSERT_TRUE(db);
  const std::vector<std::string> batch = {"c0", "c1"};
  auto walked = read_snapshot_and_max(db->get(), batch, true, true);
  ASSERT_TRUE(walked) << walked.error();
  EXPECT_TRUE(walked->max_read);
  auto max = previous_max_query(db->get());
  ASSERT_TRUE(max);
  EXPECT_EQ(walked->max, *max);
  auto plain = read_snapshot(db->get(), batch, true, true);
  ASSERT_TRUE(plain);
  EXPECT_EQ(walked->snapshot, *plain);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, WbWalkMax,
    ::testing::Values(MaxCase{"EmptyTable", {}}, MaxCase{"Integers", {std::int64_t{5}, std::int64_t{9}, std::int64_t{7}}},
                      MaxCase{"NullAndInteger", {WbValue{}, std::int64_t{3}}}, MaxCase{"OnlyNulls", {WbValue{}, WbValue{}}},
                      MaxCase{"IntegerThenEqualReal", {std::int64_t{5}, 5.0}},
                      MaxCase{"RealThenEqualInteger", {5.0, std::int64_t{5}}},
                      MaxCase{"RealAboveIntegers", {std::int64_t{5}, 5.5}},
                      MaxCase{"TextAboveNumbers", {std::int64_t{5}, std::string("1")}},
                      MaxCase{"BlobAboveAll", {std::int64_t{5}, testing::WbBlob{"x"}}}),
    testing::CaseName{});

}  // namespace
}  // namespace morvane
