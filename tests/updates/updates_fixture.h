// Shared set-up of the updater tests: an isolated world, a Core with a
// recording headless shell, the local vendor service on loopback, and an
// updater configured to trust that service (its key, host and CA).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/core.h"
#include "shell/headless_shell.h"
#include "support/build_tree.h"
#include "support/core_harness.h"
#include "support/eventually.h"
#include "support/test_world.h"
#include "fixtures/update_vendor/vendor_server.h"
#include "updates/updates.h"

namespace morvane::testing {

inline vendor::Fixtures update_fixtures() { return vendor::Fixtures{update_fixtures_dir()}; }

// Polls until `done` holds; false after the limit.
using testing::eventually;

class UpdatesTest : public ::testing::Test {
 protected:
  UpdatesTest() : vendor(update_fixtures()) {
    core = make_core(CoreInit{});
    app = std::make_shared<shell::HeadlessShell>();
    events.attach(*app);
    core->app.set(app);
  }

  UpdaterConfig config() const {
    UpdaterConfig c;
    c.endpoint = vendor.endpoint();
    c.public_key = vendor.fixtures().public_key();
    c.update_host = "localhost";
    c.trust_anchor = vendor.fixtures().trust_anchor();
    return c;
  }

  std::shared_ptr<Updater> make_updater(UpdaterConfig c) { return std::make_shared<Updater>(std::move(c)); }
  std::shared_ptr<Updater> make_updater() { return make_updater(config()); }

  // The vendor offers VERSION with a fixture file (served with its length).
  void offer(const vendor::ReleaseOffer& release) {
    vendor.serve_fixture(release.file);
    vendor.set_check(vendor::check_answer(200, vendor::manifest_json(vendor, release)));
  }
  void offer(const std::string& version = "2.2.0") {
    vendor::ReleaseOffer release;
    release.version = version;
    offer(release);
  }

  std::vector<nlohmann::json> payloads(const std::string& name) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : events.all())
      if (e.name == name) out.push_back(e.payload);
    return out;
  }

  // Waits for the download task that a check started. With `paced` (a file
  // served FileAnswer::paced) each next piece goes out once the progress of
  // the one before it was told, so every piece is a chunk of its own.
  bool download_ends(Updater& u, bool paced = false) {
    std::size_t let_go = 0;
    return eventually([&] {
      if (paced)
        for (const auto told = payloads("update-progress").size(); let_go < told; ++let_go) vendor.let_next_piece();
      return !payloads("update").empty() && !u.download_running();
    });
  }

  std::optional<UpdateInfo> stored_update() const {
    std::lock_guard lock(core->update.mutex);
    return core->update.value;
  }

  TestWorld world;
  vendor::VendorServer vendor;
  std::shared_ptr<Core> core;
  std::shared_ptr<shell::HeadlessShell> app;
  EventLog events;
};

}  // namespace morvane::testing
