// What tests of the threads around Core share: the statistics rows as
// written, the events sent to the front end, and the jobs in the print queue
// when no worker takes them.
#pragma once

#include <cstdint>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/marketplace_status.h"
#include "core/print_job.h"
#include "core/stats_event.h"
#include "shell/app.h"

namespace morvane {

// How gtest shows a status or a queued job when a comparison fails.
void PrintTo(const MarketplaceStatus& status, std::ostream* os);
void PrintTo(const PrintJob& job, std::ostream* os);

namespace testing {

// The status with its time left out, to compare with an expected record.
MarketplaceStatus untimed(MarketplaceStatus status);

// One row of the statistics table, as written.
struct StatsRow {
  std::string code_hash, cell, full_address, result, error, printer, marketplace;
  int repeat = 0;

  bool operator==(const StatsRow&) const = default;
};

void PrintTo(const StatsRow& row, std::ostream* os);

// The row record_event writes for `event` (its time left out).
StatsRow row_of(const StatsEvent& event);

// Every row in insert order, read through Core's own connection.
std::vector<StatsRow> read_stats_rows(Core& core);

struct RecordedEvent {
  std::string name;
  nlohmann::json payload;
  std::string text;  // the payload as the sink was given it, written compact
};

// The events an App sends, in order, from any thread; recorded by a listener
// that may outlive the test by a moment (it holds the log, not the test).
class EventLog {
 public:
  void attach(shell::App& app);
  std::vector<std::string> names() const;
  std::vector<RecordedEvent> all() const;
  // Waits (bounded, so a broken worker fails instead of hanging) until the
  // log holds `count` events of that name.
  bool wait_for(const std::string& name, std::size_t count) const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<RecordedEvent> list;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The jobs queued since the last call (`taken` counts what was taken before).
std::vector<PrintJob> take_queued_jobs(Core& core, Channel<PrintJob>::Receiver& rx, std::uint64_t& taken);

}  // namespace testing
}  // namespace morvane
