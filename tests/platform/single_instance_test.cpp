// The single-instance guard when the other end does not play along.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/pipe.h"
#include "platform/single_instance.h"
#include "support/guard_release.h"
#include "support/test_world.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;
using platform::InstanceRole;
using platform::SecondLaunch;

struct Launches {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<SecondLaunch> seen;

  bool wait_for_one(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return !seen.empty(); });
  }
};

// A hand-over on its own thread, so that a hang fails the test instead of
// stopping it.
std::future<std::expected<platform::InstanceResult, std::string>> hand_over_async(const SecondLaunch& me) {
  return std::async(std::launch::async,
                    [me] { return platform::acquire_single_instance("id", me, [](SecondLaunch) {}); });
}

TEST(SingleInstance, SilentClientDoesNotKeepTheGuardFromTheNextLaunch) {
  TestWorld world;
  auto launches = std::make_shared<Launches>();
  auto primary = platform::acquire_single_instance("id", {}, [launches](SecondLaunch l) {
    std::lock_guard lock(launches->mutex);
    launches->seen.push_back(std::move(l));
    launches->changed.notify_all();
  });
  ASSERT_TRUE(primary) << primary.error();
  ASSERT_EQ(primary->role, InstanceRole::primary);
  // A client that connects to instance.sock and never writes: the pipe
  // client reaches the socket beside the pipes folder.
  auto silent = platform::pipe_connect("../instance.sock");
  ASSERT_TRUE(silent) << silent.error().text();

  auto second = hand_over_async({{"--show"}, "/somewhere"});
  ASSERT_EQ(second.wait_for(wait_limit(10s)), std::future_status::ready) << "the second launch hangs";
  auto r = second.get();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->role, InstanceRole::handed_over);
  ASSERT_TRUE(launches->wait_for_one(wait_limit(10s)));
  EXPECT_EQ(launches->seen[0].args, std::vector<std::string>{"--show"});
  EXPECT_EQ(launches->seen[0].cwd, "/somewhere");
}

// The guard's thread may be waiting on a silent client, which here would
// hold it for an hour, or for the next one: the program's quit ends either
// wait, and lets the next process be the primary.
TEST(SingleInstance, TheGuardGoesAtOnceWhateverClientsHoldItsSocket) {
  TestWorld world;
  auto primary = platform::acquire_single_instance("id", {}, [](SecondLaunch) {}, kServeForAnHour);
  ASSERT_TRUE(primary) << primary.error();
  auto silent = platform::pipe_connect("../instance.sock");
  ASSERT_TRUE(silent) << silent.error().text();
  ASSERT_TRUE(released(std::move(primary->guard))) << "the guard waits for its silent client";
  auto next = platform::acquire_single_instance("id", {}, [](SecondLaunch) {});
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(next->role, InstanceRole::primary);
}

}  // namespace
}  // namespace morvane::testing
