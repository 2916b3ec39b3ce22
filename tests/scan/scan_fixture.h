// A WB scan path on the core fixture: an in-memory statistics database, a WB
// database object with a fast lookup rhythm, and an optional fixture WB
// database file.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "support/core_fixture.h"
#include "support/eventually.h"
#include "fixtures/wb_fixture.h"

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
using testing::eventually;

class ScanFixture : public CoreFixture {
 protected:
  void SetUp() override;
  // Waits for the workers of every numbered scan, so none outlives the test.
  void TearDown() override;
  void wait_for_workers();

  // Writes the fixture database and makes it the WB database in use.
  void use_wb_db(const WbFixture& fixture);

  std::vector<nlohmann::json> status_events() const { return events_named("status"); }
  std::optional<MarketplaceStatus> wb_status() const { return status_of("wb"); }
  // Lines of the decision log without their time stamps.
  std::vector<std::string> log_entries() const;
  // Whether actions.log records `n` warning beeps. The real devices'
  // MessageBeep leaves no record, so with them this holds for any `n`.
  ::testing::AssertionResult beeped(int n) const;

  std::string wb_path_;
};

}  // namespace morvane::testing
