// Shared set-up of the printing tests: the core fixture with an in-memory
// statistics database, and helpers to describe simulated printers and read
// back what they printed.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/stats_event.h"
#include "platform/sim/spooler_sim.h"
#include "shell/headless_shell.h"
#include "stats/stats_store.h"
#include "support/core_fixture.h"

namespace morvane::testing {

class PrintingTest : public CoreFixture {
 protected:
  PrintingTest() { make_test_core(Settings{}, std::move(*open_memory_stats_db())); }

  void set_settings(const std::function<void(Settings&)>& change) { with_settings(change); }
  std::optional<MarketplaceStatus> status(const std::string& marketplace) const { return status_of(marketplace); }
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
  ASSERT_TRUE(platform::sim::spooler_write_config(top).has_value());
}

}  // namespace morvane::testing
