// Shared set-up of the printing tests: an isolated world, a Core with an
// in-memory statistics database and a recording headless shell, and helpers
// to describe simulated printers and read back what they printed.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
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
#include "support/test_world.h"

namespace morvane::testing {

struct RecordedEvent {
  std::string name;
  nlohmann::json payload;
};

// Every event the front end would receive, in order, from any thread.
class EventLog {
 public:
  void add(std::string_view name, const nlohmann::json& payload) {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(name), payload});
    changed_.notify_all();
  }
  std::vector<RecordedEvent> all() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : all()) out.push_back(e.name);
    return out;
  }
  // Waits (bounded, so a broken worker fails instead of hanging) until the
  // log holds `count` events of that name.
  bool wait_for(const std::string& name, std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
      std::size_t n = 0;
      for (const auto& e : events_) n += e.name == name;
      return n >= count;
    });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RecordedEvent> events_;
};

struct StatsRow {
  std::string code_hash, cell, full_address, result, error, printer, marketplace;
  int repeat = 0;
};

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
    shell->add_event_listener(
        [this](std::string_view name, const nlohmann::json& payload) { events.add(name, payload); });
    core->app.set(shell);
  }

  void set_settings(const std::function<void(Settings&)>& change) {
    std::lock_guard lock(core->settings.mutex);
    change(core->settings.value);
  }

  std::vector<StatsRow> rows() {
    std::vector<StatsRow> out;
    std::lock_guard lock(core->stats.mutex);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(core->stats.value.get(),
                       "select code_hash,cell,full_address,result,error,printer,marketplace,repeat "
                       "from events order by id",
                       -1, &stmt, nullptr);
    auto text = [&](int i) {
      const auto* t = sqlite3_column_text(stmt, i);
      return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    while (sqlite3_step(stmt) == SQLITE_ROW)
      out.push_back({text(0), text(1), text(2), text(3), text(4), text(5), text(6),
                     sqlite3_column_int(stmt, 7)});
    sqlite3_finalize(stmt);
    return out;
  }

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
