// Shared set-up of the printing tests: an isolated world, a Core with an
// in-memory statistics database and a recording headless shell, and helpers
// to describe simulated printers and read back what they printed.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/stats_event.h"
#include "platform/posix/spooler_sim.h"
#include "shell/headless_shell.h"
#include "stats/stats_store.h"
#include "support/core_harness.h"
#include "support/test_world.h"

namespace morvane::testing {

class PrintingTest : public ::testing::Test {
 protected:
  PrintingTest() {
    auto channel = Channel<PrintJob>::create();
    rx = std::move(channel.second);
    CoreInit init;
    init.settings = Settings{};
    init.stats = std::move(*open_memory_stats_db());
    init.print_tx = std::move(channel.first);
    core = make_core(std::move(init));
    shell = std::make_shared<shell::HeadlessShell>();
    events.attach(*shell);
    core->app.set(shell);
  }

  void set_settings(const std::function<void(Settings&)>& change) {
    std::lock_guard lock(core->settings.mutex);
    change(core->settings.value);
  }

  std::vector<StatsRow> rows() { return read_stats_rows(*core); }

  std::optional<MarketplaceStatus> status(const std::string& marketplace) {
    std::lock_guard lock(core->status.mutex);
    auto it = core->status.value.find(marketplace);
    if (it == core->status.value.end()) return std::nullopt;
    return it->second;
  }

  TestWorld world;
  std::shared_ptr<Core> core;
  Channel<PrintJob>::Receiver rx;
  std::shared_ptr<shell::HeadlessShell> shell;
  EventLog events;
};

// A printer description for printers.json: `extra` is merged over defaults
// that fit a 40 × 30 mm label at 203 dpi.
inline nlohmann::json printer(const std::string& name, nlohmann::json extra = nlohmann::json::object()) {
  nlohmann::json p = {{"name", name}, {"dpi", 203}, {"paper", "custom"}};
  p.update(extra);
  return p;
}

inline void install_printers(const std::vector<nlohmann::json>& printers,
                             nlohmann::json top = nlohmann::json::object()) {
  top["printers"] = printers;
  ASSERT_TRUE(platform::posix::spooler_write_config(top).has_value());
}

}  // namespace morvane::testing
