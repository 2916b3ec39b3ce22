// Releasing a single-instance guard, timed: the program's quit must not wait
// for the clients that hold the guard's connection.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "platform/single_instance.h"

namespace morvane::testing {

// Releases `guard` on a thread of its own; how long that took, or none when
// it has not gone within 20 s (the test then fails rather than hangs for good).
inline std::optional<std::chrono::steady_clock::duration> release_timed(
    std::unique_ptr<platform::InstanceGuard>& guard) {
  auto released = std::async(std::launch::async, [&] {
    const auto start = std::chrono::steady_clock::now();
    guard.reset();
    return std::chrono::steady_clock::now() - start;
  });
  if (released.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return std::nullopt;
  return released.get();
}

}  // namespace morvane::testing
