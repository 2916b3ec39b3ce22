// The single-instance guard of the Win32 backend against real Win32 (under
// wine in CI): the Local\ mutex and the hand-over pipe.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "platform/harness.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/single_instance.h"
#include "platform/win32/harness/pipe_security.h"
#include "platform/win32/instance_pipe.h"
#include "support/guard_release.h"
#include "support/wait_limits.h"

namespace morvane::platform {
namespace {

using namespace std::chrono_literals;

struct Launches {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<SecondLaunch> seen;

  void add(SecondLaunch l) {
    std::lock_guard lock(mutex);
    seen.push_back(std::move(l));
    changed.notify_all();
  }
  bool wait_for_one(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return !seen.empty(); });
  }
};

std::string unique_id(const char* what) {
  return std::string("morvane-test-") + what + "-" + std::to_string(current_process_id());
}

// A hand-over on its own thread, so that a hang fails the test instead of stopping it.
auto hand_over_async(const std::string& id, const SecondLaunch& me) {
  return std::async(std::launch::async, [id, me] { return acquire_single_instance(id, me, [](SecondLaunch) {}); });
}

TEST(Win32SingleInstance, ALaterLaunchHandsItsArgumentsToThePrimary) {
  const std::string id = unique_id("hand-over");
  auto launches = std::make_shared<Launches>();
  auto primary = acquire_single_instance(id, {}, [launches](SecondLaunch l) { launches->add(std::move(l)); });
  ASSERT_TRUE(primary) << primary.error();
  ASSERT_EQ(primary->role, InstanceRole::primary);
  auto second = hand_over_async(id, {{"--show", "Пункт выдачи"}, "C:\\Рабочая"});
  ASSERT_EQ(second.wait_for(testing::wait_limit(10s)), std::future_status::ready) << "the second launch hangs";
  auto r = second.get();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->role, InstanceRole::handed_over);
  ASSERT_TRUE(launches->wait_for_one(30s));
  EXPECT_EQ(launches->seen[0].args, (std::vector<std::string>{"--show", "Пункт выдачи"}));
  EXPECT_EQ(launches->seen[0].cwd, "C:\\Рабочая");
}

// The later launch waits for the pipe's next instance. Under wine a
// WaitNamedPipeW that began while the silent client's instance was closing
// never sees the next one, where Windows wakes it: the client waits in
// short slices, which both wake from.
TEST(Win32SingleInstance, ASilentClientDoesNotKeepTheNextLaunchOut) {
  const std::string id = unique_id("silent");
  auto launches = std::make_shared<Launches>();
  auto primary = acquire_single_instance(id, {}, [launches](SecondLaunch l) { launches->add(std::move(l)); });
  ASSERT_TRUE(primary) << primary.error();
  // The guard's thread makes its pipe just after the mutex: the silent
  // client takes that pipe's instance once it is there.
  ASSERT_TRUE(pipe_wait_instance(win32::instance_pipe_name(id), 10s));
  auto silent = pipe_connect(win32::instance_pipe_name(id));
  ASSERT_TRUE(silent) << silent.error().text();
  auto second = hand_over_async(id, {{"--show"}, "C:\\"});
  ASSERT_EQ(second.wait_for(testing::wait_limit(10s)), std::future_status::ready) << "the second launch hangs";
  auto r = second.get();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->role, InstanceRole::handed_over);
  EXPECT_TRUE(launches->wait_for_one(30s));
}

// The guard's thread may be waiting on a silent client, which here would
// hold it for an hour, or for the next one: the program's quit ends both.
TEST(Win32SingleInstance, TheGuardGoesAtOnceWhateverClientsHoldItsPipe) {
  const std::string id = unique_id("quit");
  auto primary = acquire_single_instance(id, {}, [](SecondLaunch) {}, testing::kServeForAnHour);
  ASSERT_TRUE(primary) << primary.error();
  ASSERT_TRUE(pipe_wait_instance(win32::instance_pipe_name(id), 10s));
  auto silent = pipe_connect(win32::instance_pipe_name(id));
  ASSERT_TRUE(silent) << silent.error().text();
  EXPECT_TRUE(testing::released(std::move(primary->guard))) << "the guard waits for its silent client";
}

// Read back: wine keeps the DACL but does not enforce it.
TEST(Win32SingleInstance, ThePipeIsItsUsersAlone) {
  const std::string id = unique_id("dacl");
  auto primary = acquire_single_instance(id, {}, [](SecondLaunch) {});
  ASSERT_TRUE(primary) << primary.error();
  const std::string pipe = win32::instance_pipe_name(id);
  ASSERT_TRUE(pipe_wait_instance(pipe, 10s));
  auto sid = win32::our_sid_text();
  ASSERT_TRUE(sid) << sid.error().text();
  auto dacl = win32::pipe_dacl_sddl(pipe);
  ASSERT_TRUE(dacl) << dacl.error().text();
  EXPECT_EQ(*dacl, "D:P(A;;FA;;;" + *sid + ")");
}

TEST(Win32SingleInstance, ReleasingTheGuardLetsTheNextProcessBePrimary) {
  const std::string id = unique_id("release");
  {
    auto first = acquire_single_instance(id, {}, [](SecondLaunch) {});
    ASSERT_TRUE(first) << first.error();
    ASSERT_EQ(first->role, InstanceRole::primary);
  }
  auto next = acquire_single_instance(id, {}, [](SecondLaunch) {});
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(next->role, InstanceRole::primary);
}

}  // namespace
}  // namespace morvane::platform
