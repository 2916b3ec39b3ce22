// What each backend gives platform/clock.cpp: the local calendar time of an
// instant (localtime_r / localtime_s). Private to the platform layer.
#pragma once

#include <ctime>
#include <optional>

#include "platform/clock.h"

namespace morvane::platform {

std::tm local_tm(WallTime t);

// The injected wall clock's time, when a test injected one.
std::optional<WallTime> overridden_wall_now();

// 100-ns intervals between 1601-01-01 and 1970-01-01.
inline constexpr std::uint64_t kFiletimeEpochDelta = 116444736000000000ULL;

inline std::uint64_t filetime_of(WallTime t) {
  auto since_unix = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch());
  return kFiletimeEpochDelta + static_cast<std::uint64_t>(since_unix.count() / 100);
}

}  // namespace morvane::platform
