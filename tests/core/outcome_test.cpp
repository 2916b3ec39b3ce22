/*
 * Checks the order in which reporting an outcome writes its statistics row, runs the caller's step
 * and sends its events. A sink notes each event together with the number of rows in an in-memory
 * database at that moment, so one list of pairs shows both the order of the steps and that the row
 * was there first. The fixture builds a fresh database, core and sink for each test.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "core/outcome.h"
#include "support/core_harness.h"

namespace morvane {
namespace {

using Step = std::pair<std::string, std::size_t>;  // what happened, rows in the table at that moment

// Notes each event with the number of statistics rows written when it came.
class StepSink : public EventSink {
 public:
  explicit StepSink(Core& core) : core_(core) {}
  bool emit(std::string_view event, const nlohmann::ordered_json&) override {
    note(std::string(event));
    return true;
  }
  void note(std::string what) {
    // The rows are counted before the lock is taken, so the database is not read while the list of
    // steps is held.
    const std::size_t rows = testing::read_stats_rows(core_).size();
    std::lock_guard lock(mutex_);
    steps_.emplace_back(std::move(what), rows);
  }
  std::vector<Step> steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }

 private:
  Core& core_;
  mutable std::mutex mutex_;
  std::vector<Step> steps_;
};

class ReportOutcome : public ::testing::Test {
 protected:
  void SetUp() override {
    sqlite3* db = nullptr;
    // An in-memory database lives only as long as its connection, so the table has to be made on
    // the handle that the core then gets.
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "create table events(id integer primary key,at text,code_hash text,cell text,"
                           "full_address text,result text,error text,repeat integer,printer text,marketplace text)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    CoreInit init;
    init.stats = SqliteHandle(db);
    core_ = make_core(std::move(init));
    sink_ = std::make_shared<StepSink>(*core_);
    core_->app.set(sink_);
  }

  std::shared_ptr<Core> core_;
  std::shared_ptr<StepSink> sink_;
};

TEST_F(ReportOutcome, RowComesFirstThenTheStepBetweenThenStatusThenStatsChanged) {
  const StatsEvent row{.code = "A-1", .cell = "17", .result = "printed", .printer = "P", .marketplace = "ozon"};
  report_outcome(*core_, row, make_cell_status("printed", "17", "Передано принтеру", ""),
                 [&] { sink_->note("between"); });

  // A count of 1 already at `between` shows that the row is written before the caller's step runs;
  // a later write would give 0 there.
  EXPECT_EQ(sink_->steps(), (std::vector<Step>{{"between", 1}, {"status", 1}, {"stats-changed", 1}}));
  std::lock_guard lock(core_->status.mutex);
  ASSERT_TRUE(core_->status.value.contains("ozon"));
  EXPECT_EQ(core_->status.value["ozon"].kind, "printed");
  EXPECT_FALSE(core_->status.value.contains("wb"));
}

TEST_F(ReportOutcome, WithoutStatusOnlyTheRowAndStatsChanged) {
  // With no status given there is no `status` event and no entry for `ozon`, though the row is
  // still counted.
  report_outcome(*core_, {.code = "A-1", .result = "repeat", .repeat = true, .marketplace = "ozon"}, std::nullopt);

  EXPECT_EQ(sink_->steps(), (std::vector<Step>{{"stats-changed", 1}}));
  std::lock_guard lock(core_->status.mutex);
  EXPECT_TRUE(core_->status.value.empty());
}

}  // namespace
}  // namespace morvane
