// How the file layer waits for a file that another program holds (see the
// top of platform/fs.h): one schedule and one loop for both backends, which
// say which of their errors are busy. Private to the platform layer.
#pragma once

#include <array>
#include <chrono>

#include "platform/fs.h"

namespace morvane::platform::fs_busy {

// The pauses between tries: growing, 4.63 s in all, so that a file held for
// a couple of seconds (a scanner reading it, a sync client copying it) is
// met free.
inline constexpr std::array<std::chrono::milliseconds, 14> kPauses{
    std::chrono::milliseconds(10),  std::chrono::milliseconds(20),  std::chrono::milliseconds(40),
    std::chrono::milliseconds(80),  std::chrono::milliseconds(160), std::chrono::milliseconds(320),
    std::chrono::milliseconds(500), std::chrono::milliseconds(500), std::chrono::milliseconds(500),
    std::chrono::milliseconds(500), std::chrono::milliseconds(500), std::chrono::milliseconds(500),
    std::chrono::milliseconds(500), std::chrono::milliseconds(500)};

// Sleeps for one pause; a test's fault plan (platform/fs_faults.h) replaces
// it, so that its busy calls cost no time.
using PauseFn = void (*)(std::chrono::milliseconds);
PauseFn& pause_fn();
// The pause of the real world: the thread sleeps.
void sleep_pause(std::chrono::milliseconds pause);

// Runs `attempt` (a call answering OsResult<T>) until it succeeds, fails with
// an error that is not busy, or the schedule is spent; answers its last result.
template <class Attempt>
auto retry_while_busy(Attempt&& attempt) -> decltype(attempt()) {
  auto result = attempt();
  for (const auto pause : kPauses) {
    if (result || !result.error().busy) return result;
    pause_fn()(pause);
    result = attempt();
  }
  return result;
}

}  // namespace morvane::platform::fs_busy
