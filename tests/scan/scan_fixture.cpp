/*
 * Implements the controllable clock and the fixture that scan tests build on. SetUp makes the
 * statistics database, the WB database object and then the core that uses both. TearDown waits
 * until every numbered scan is applied, and the log readers turn files on disk into values a test
 * can compare.
 */
#include "scan_fixture.h"

#include <sqlite3.h>

#include <sstream>
#include <thread>

#include "scan/decision_log.h"
#include "stats/stats_store.h"
#include "support/devices.h"
#include "wbdb/wb_database.h"

namespace morvane::testing {

namespace {
// Every clock starts well after the previous one, so an instant left behind
// by an earlier test is never "later than now".
std::atomic<std::int64_t> g_clock_base{1'000'000'000'000};
}  // namespace

// Each clock reserves 100,000 seconds for itself; a test that advances further would run into the
// range of the next one.
FakeMonoClock::FakeMonoClock()
    : ns_(std::make_shared<std::atomic<std::int64_t>>(g_clock_base.fetch_add(100'000'000'000'000))) {
  // The override holds its own shared pointer to the counter, so a call still running when the
  // clock object goes doesn't read freed memory.
  auto ns = ns_;
  platform::set_clock_override(
      {[ns] { return platform::MonoTime(std::chrono::nanoseconds(ns->load())); }, nullptr});
}
FakeMonoClock::~FakeMonoClock() { platform::set_clock_override({}); }
void FakeMonoClock::advance(std::chrono::nanoseconds d) { ns_->fetch_add(d.count()); }
platform::MonoTime FakeMonoClock::now() const { return platform::MonoTime(std::chrono::nanoseconds(ns_->load())); }



void ScanFixture::SetUp() {
  auto db = open_memory_stats_db();
  ASSERT_TRUE(db.has_value()) << db.error();
  Settings settings;
  auto wb = make_wb_database(settings, std::nullopt);
  // A fast lookup rhythm; the two-pass confirmation still holds.
  wb->timing.pass_pause = std::chrono::milliseconds(10);
  wb->timing.failed_pause = std::chrono::milliseconds(10);
  wb->timing.settle = std::chrono::milliseconds(60);
  wb->timing.request_deadline = std::chrono::milliseconds(1500);
  wb->timing.worker_wait = std::chrono::milliseconds(2000);
  wb->timing.worker_poll = std::chrono::milliseconds(10);
  make_test_core(settings, std::move(*db), wb);
}

void ScanFixture::wait_for_workers() {
  // Equal counters alone don't mean the applier has finished, so draining must be false too. A
  // test that numbers a scan and never delivers its result fails here on the time limit.
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(core_->scan_order.mutex);
    const auto& o = core_->scan_order.value;
    return o.applied_counter == o.scan_counter && !o.draining;
  }));
}

void ScanFixture::TearDown() {
  // core_ can still be null when SetUp stopped at a failed assertion.
  if (core_) wait_for_workers();
}

void ScanFixture::use_wb_db(const WbFixture& fixture) {
  wb_path_ = world_.root() + "/wb_point_db.sqlite";
  // An empty string means the file was written. It has to exist before the path is set and probed.
  ASSERT_EQ(write_wb_fixture(wb_path_, fixture), "");
  set_wb_db_path(*core_->wb, wb_path_);
  (void)probe_wb_db(*core_->wb);
}

std::vector<std::string> ScanFixture::log_entries() const {
  std::istringstream in(slurp(decision_log_path()));
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) out.push_back(line.size() > 20 ? line.substr(20) : line);
  return out;
}

::testing::AssertionResult ScanFixture::beeped(int n) const {
  if (!kSimulatedDevices) return ::testing::AssertionSuccess();
  // The whole file is counted, so n is the total since the log began, not since the last call.
  std::istringstream in(slurp(world_.platform_dir() + "/actions.log"));
  int beeps = 0;
  std::string line;
  while (std::getline(in, line))
    if (line.find("beep") != std::string::npos) ++beeps;
  if (beeps == n) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << beeps << " warning beeps recorded, " << n << " expected";
}

}  // namespace morvane::testing
