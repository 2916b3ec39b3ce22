// posix backend of platform/clock.h: localtime_r for local time, and FILETIME
// from the (possibly injected) system clock, which is CLOCK_REALTIME here.
#include <ctime>

#include "platform/clock_backend.h"

namespace morvane::platform {

std::tm local_tm(WallTime t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  ::localtime_r(&secs, &tm);
  return tm;
}

std::uint64_t filetime_now() { return filetime_of(wall_now()); }

}  // namespace morvane::platform
