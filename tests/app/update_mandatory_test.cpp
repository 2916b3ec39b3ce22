// A mandatory update found by a real check against the local vendor service
// stops WB scans and new print requests; jobs already queued stay queued; a
// failed check keeps the stop and a check that finds no update lifts it.
#include "platform/env.h"
#include "platform/harness.h"
#include "printing/print_request.h"
#include "scan/scan_consumer.h"
#include "stats/stats_store.h"
#include "updates/updates_fixture.h"

namespace morvane::testing {
namespace {

class MandatoryUpdateTest : public UpdatesTest {
 protected:
  MandatoryUpdateTest() {
    platform::env_unset("MORVANE_UPDATE_URL");
    // The sending end goes into the core and the receiving end stays in the fixture, so a test can
    // see exactly which jobs request_print let through.
    auto channel = Channel<PrintJob>::create();
    rx = std::move(channel.second);
    CoreInit init;
    init.stats = std::move(*open_memory_stats_db());
    init.print_tx = std::move(channel.first);
    core = make_core(std::move(init));
    core->app.set(app);
    updater = make_updater();
    vendor::ReleaseOffer release;
    release.mandatory_json = "true";
    offer(release);
  }

  // Returns a copy made under the lock, so the caller can compare it after the mutex is released.
  MarketplaceStatus wb_status() {
    std::lock_guard lock(core->status.mutex);
    return core->status.value["wb"];
  }

  Channel<PrintJob>::Receiver rx;
  std::shared_ptr<Updater> updater;
};

TEST_F(MandatoryUpdateTest, SkipsScansAndRefusesNewPrintsButKeepsQueuedJobs) {
  // Queued before the check, while no update is known yet; after the check the same call would be
  // refused.
  ASSERT_TRUE(request_print(*core, PrintJob{"ozon", "A1", "17", "", false}));
  ASSERT_TRUE(check_update(*updater, core));
  ASSERT_TRUE(update_required(*core));

  // The scan is not dropped silently: it leaves one statistics row with the reason, and the wb
  // status turns to "denied".
  consume_scan(core, "2000111");
  auto rows = read_stats_rows(*core);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].result, "skipped");
  EXPECT_EQ(rows[0].error, "Нужно обновить программу");
  EXPECT_EQ(wb_status().kind, "denied");

  auto refused = request_print(*core, PrintJob{"wb", "2000111", "42", "", false});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Печать недоступна: нужно обновить программу");
  std::uint64_t taken = 0;
  auto queued = take_queued_jobs(*core, rx, taken);
  // One job, with cell 17, proves both halves: the earlier ozon job survived the stop and the
  // refused wb job never reached the queue.
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].cell, "17");
  ASSERT_TRUE(download_ends(*updater));
}

TEST_F(MandatoryUpdateTest, AFailedCheckKeepsTheStopAndNoUpdateLiftsIt) {
  ASSERT_TRUE(check_update(*updater, core));
  // The download that follows the first check has to end before the vendor's answers change, so
  // the later checks do not run beside it.
  ASSERT_TRUE(download_ends(*updater));
  vendor.set_check(vendor::check_answer(500));
  EXPECT_FALSE(check_update(*updater, core));
  EXPECT_TRUE(update_required(*core));
  // Status 204 is a successful check without an update, unlike the 500 above, so it may lift the
  // stop.
  vendor.set_check(vendor::check_answer(204));
  ASSERT_TRUE(check_update(*updater, core));
  EXPECT_FALSE(update_required(*core));
  EXPECT_TRUE(request_print(*core, PrintJob{"wb", "2000111", "42", "", false}));
}

}  // namespace
}  // namespace morvane::testing
