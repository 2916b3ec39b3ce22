// One update check against the local vendor service on loopback, TLS
// handshake included (every check opens its own connection): median and
// 99th percentile over 200 checks; the goal is a median below 50 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/env.h"
#include "platform/harness.h"
#include "support/build_tree.h"
#include "support/test_world.h"
#include "fixtures/update_vendor/vendor_server.h"
#include "updates/updates.h"

int main() {
  using Clock = std::chrono::steady_clock;
  morvane::testing::TestWorld world(false);
  morvane::platform::env_unset("MORVANE_UPDATE_URL");
  morvane::vendor::VendorServer vendor(morvane::vendor::Fixtures{morvane::testing::update_fixtures_dir()});
  morvane::vendor::ReleaseOffer release;
  release.version = "2.1.2";  // not newer: the whole manifest is read and validated, nothing downloaded
  vendor.set_check(morvane::vendor::check_answer(200, morvane::vendor::manifest_json(vendor, release)));

  morvane::UpdaterConfig c;
  c.endpoint = vendor.endpoint();
  c.public_key = vendor.fixtures().public_key();
  c.update_host = "localhost";
  c.trust_anchor = vendor.fixtures().trust_anchor();
  auto updater = std::make_shared<morvane::Updater>(c);
  auto core = morvane::make_core(morvane::CoreInit{});

  std::vector<double> ms;
  for (int i = 0; i < 200; ++i) {
    auto t0 = Clock::now();
    auto r = updater->check_for_update(core);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!r) {
      std::fprintf(stderr, "check failed: %s\n", r.error().c_str());
      return 1;
    }
  }
  std::sort(ms.begin(), ms.end());
  std::printf("update check over TLS on loopback, 200 checks: median %.2f ms, p99 %.2f ms (goal: median < 50 ms)\n",
              ms[ms.size() / 2], ms[ms.size() * 99 / 100]);
  return 0;
}
