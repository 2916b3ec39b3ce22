// A running Ozon pipe server in a private test world: a real statistics file,
// the real print channel (its jobs are collected here instead of printed), a
// headless shell whose events are recorded, and a client that talks to the
// server over its socket.
#pragma once

#include "support/core_harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "ozon/ozon_pipe_server.h"
#include "shell/headless_shell.h"
#include "support/test_world.h"

namespace morvane::testing {

using Json = nlohmann::json;

// A client of the pipe: connects (waiting while the server is between two
// instances), writes the bytes, and reads one reply line. Empty when the
// server closed the connection without replying.
std::string pipe_exchange(std::string_view bytes, std::string_view name = kOzonPipeName);

// The compact reply object of a request.
Json pipe_request(const Json& request);

// An "event" message around the event value.
Json event_message(const Json& event);
// A valid event with the given id (article 123456, shelf A-12).
Json valid_event(std::string_view event_id);

class OzonPipeFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the server; called by SetUp with the test options.
  void start_server(OzonPipeOptions options);
  void stop_server();
  static OzonPipeOptions test_options();

  // Changes the core's settings in place.
  template <class F>
  void with_settings(F change) {
    std::lock_guard lock(core_->settings.mutex);
    change(core_->settings.value);
  }

  std::vector<StatsRow> rows() const;
  // The print jobs queued since the last call.
  std::vector<PrintJob> take_jobs();
  // Names of the events sent to the front end, in order.
  std::vector<std::string> event_names() const;
  std::optional<MarketplaceStatus> ozon_status() const;
  bool contact_seen() const {
    std::lock_guard lock(core_->ozon_seen.mutex);
    return core_->ozon_seen.value.has_value();
  }

  TestWorld world_;
  std::string stats_path_;
  std::shared_ptr<Core> core_;
  std::shared_ptr<shell::HeadlessShell> app_;
  std::optional<Channel<PrintJob>::Receiver> print_rx_;
  std::uint64_t jobs_taken_ = 0;
  EventLog events_;
  std::optional<std::jthread> server_;
  std::shared_ptr<std::atomic<bool>> server_done_;
  OzonPipeOptions options_;
};

}  // namespace morvane::testing
