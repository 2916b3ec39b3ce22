// A WB scan path in a private test world: a real Core with an in-memory
// statistics database, the real print channel (jobs are collected here, no
// print worker runs), a headless shell whose events are recorded, and an
// optional fixture WB database.
#pragma once

#include "support/core_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "platform/clock.h"
#include "shell/headless_shell.h"
#include "support/test_world.h"
#include "support/wb_fixture.h"

namespace morvane::testing {

using ScanRow = StatsRow;

// A monotonic clock that moves only when told (for the hook's 50 ms rule and
// the repeat intervals). Restores the system clock when it goes.
class FakeMonoClock {
 public:
  FakeMonoClock();
  ~FakeMonoClock();
  void advance(std::chrono::nanoseconds d);
  platform::MonoTime now() const;

 private:
  std::shared_ptr<std::atomic<std::int64_t>> ns_;
};

// Polls `done` every millisecond for up to 10 s.
bool eventually(const std::function<bool()>& done);

class ScanFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  // Waits for the workers of every numbered scan, so none outlives the test.
  void TearDown() override;
  void wait_for_workers();

  // Writes the fixture database and makes it the WB database in use.
  void use_wb_db(const WbFixture& fixture);
  template <class F>
  void with_settings(F change) {
    std::lock_guard lock(core_->settings.mutex);
    change(core_->settings.value);
  }

  std::vector<ScanRow> rows() const;
  std::vector<PrintJob> take_jobs();
  std::vector<std::string> event_names() const;
  std::vector<nlohmann::json> status_events() const;
  std::optional<MarketplaceStatus> wb_status() const;
  // Lines of the decision log without their time stamps.
  std::vector<std::string> log_entries() const;
  // Warning beeps recorded in actions.log.
  int beeps() const;

  TestWorld world_;
  std::string wb_path_;
  std::shared_ptr<Core> core_;
  std::shared_ptr<shell::HeadlessShell> app_;
  std::optional<Channel<PrintJob>::Receiver> print_rx_;
  std::uint64_t jobs_taken_ = 0;
  EventLog events_;
};

}  // namespace morvane::testing
