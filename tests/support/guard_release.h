// Releasing a single-instance guard while clients hold its connection: the
// program's quit must not wait for them.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/single_instance.h"
#include "support/wait_limits.h"

namespace morvane::testing {

// A serve deadline that no test outlives: with it a silent client holds the
// guard's thread until the quit ends the wait, never by its own deadline.
inline constexpr std::chrono::milliseconds kServeForAnHour = std::chrono::hours(1);

// Releases `guard` on a thread of its own; false when it has not gone within
// a minute (a net far below kServeForAnHour). The thread owns the guard, so
// a release that hangs fails the test instead of stopping it.
inline bool released(std::unique_ptr<platform::InstanceGuard> guard) {
  std::promise<void> gone;
  auto done = gone.get_future();
  std::thread([guard = std::move(guard), gone = std::move(gone)]() mutable {
    guard.reset();
    gone.set_value();
  }).detach();
  return done.wait_for(wait_limit(std::chrono::seconds(60))) == std::future_status::ready;
}

}  // namespace morvane::testing
