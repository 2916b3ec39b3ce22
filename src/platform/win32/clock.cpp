// Win32 backend of platform/clock.h: local time through the C runtime
// (localtime_s), and GetSystemTimePreciseAsFileTime for FILETIME unless a
// test injected a wall clock.
#include <windows.h>

#include <ctime>

#include "platform/clock_backend.h"

namespace morvane::platform {

std::tm local_tm(WallTime t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_s(&tm, &secs);
  return tm;
}

std::uint64_t filetime_now() {
  if (auto injected = overridden_wall_now()) return filetime_of(*injected);  // as on posix
  FILETIME ft{};
  GetSystemTimePreciseAsFileTime(&ft);
  return (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

}  // namespace morvane::platform
