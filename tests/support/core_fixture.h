// A real Core in a private test world: the statistics connection the test
// gives, the real print channel (its jobs are collected here, no print worker
// runs), and a headless shell whose events are recorded. The base of the
// fixtures that drive a path of the program through Core.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "shell/headless_shell.h"
#include "support/core_harness.h"
#include "support/test_world.h"

namespace morvane::testing {

class CoreFixture : public ::testing::Test {
 protected:
  // Builds core_ with these settings, statistics connection and WB database,
  // and sets the recording shell as its application handle.
  void make_test_core(Settings settings, SqliteHandle stats, std::shared_ptr<WbDatabase> wb = nullptr);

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
  // Payloads of the events of that name, in order.
  std::vector<nlohmann::json> events_named(std::string_view name) const;
  std::optional<MarketplaceStatus> status_of(std::string_view marketplace) const;

  TestWorld world_;
  std::shared_ptr<Core> core_;
  std::shared_ptr<shell::HeadlessShell> app_;
  std::optional<Channel<PrintJob>::Receiver> print_rx_;
  std::uint64_t jobs_taken_ = 0;
  EventLog events_;
};

}  // namespace morvane::testing
