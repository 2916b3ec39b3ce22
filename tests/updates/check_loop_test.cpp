// The periodic check: at once, then one interval after each check has ended;
// a failed check changes nothing and does not shorten the interval.
#include "platform/env.h"
#include "platform/harness.h"
#include "updates_fixture.h"

namespace morvane::testing {
namespace {

TEST_F(UpdatesTest, TheLoopSleepsTheIntervalAfterEachCheckEnds) {
  platform::env_unset("MORVANE_UPDATE_URL");
  const auto stall = std::chrono::milliseconds(300), interval = std::chrono::milliseconds(400);
  vendor.set_check(vendor::check_answer(500, "", stall));
  auto c = config();
  c.check_interval = interval;
  {
    std::lock_guard lock(core->update.mutex);
    core->update.value = UpdateInfo{"2.2.0", "", true, false, "downloading", ""};
  }
  spawn_update_check_loop(make_updater(c), core, [](std::function<void()> task) { std::thread(task).detach(); });
  ASSERT_TRUE(eventually([&] { return vendor.requests().size() >= 3; }));
  auto reqs = vendor.requests();
  for (std::size_t i = 1; i < 3; ++i) EXPECT_GE(reqs[i].at - reqs[i - 1].at, stall + interval - std::chrono::milliseconds(20));
  EXPECT_TRUE(update_required(*core));  // failed checks kept the stop
  EXPECT_TRUE(payloads("update").empty());

  vendor.set_check(vendor::check_answer(204));
  ASSERT_TRUE(eventually([&] { return !payloads("update").empty(); }));
  EXPECT_TRUE(payloads("update")[0].is_null());
  EXPECT_FALSE(update_required(*core));
}

}  // namespace
}  // namespace morvane::testing
