// What tests of the threads around Core share: the statistics rows as
// written, the events sent to the front end, and the jobs in the print queue
// when no worker takes them.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "shell/app.h"

namespace morvane::testing {

// One row of the statistics table, as written.
struct StatsRow {
  std::string code_hash, cell, full_address, result, error, printer, marketplace;
  int repeat = 0;
};

// Every row in insert order, read through Core's own connection.
std::vector<StatsRow> read_stats_rows(Core& core);

// The events an App sends, recorded by a listener that may outlive the test
// by a moment (it holds the log, not the test).
class EventLog {
 public:
  void attach(shell::App& app);
  std::vector<std::string> names() const;
  std::vector<std::pair<std::string, nlohmann::json>> all() const;

 private:
  struct State {
    std::mutex mutex;
    std::vector<std::pair<std::string, nlohmann::json>> list;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The jobs queued since the last call (`taken` counts what was taken before).
std::vector<PrintJob> take_queued_jobs(Core& core, Channel<PrintJob>::Receiver& rx, std::uint64_t& taken);

}  // namespace morvane::testing
