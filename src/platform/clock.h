// Clocks: the monotonic clock for intervals, the wall clock for what users see
// and for statistics rows, the precise system time as a Windows FILETIME.
// Tests may replace both sources for the whole process.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace morvane::platform {

using MonoTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

MonoTime mono_now();
WallTime wall_now();

// Local time of `t` (wall_now() when omitted) in strftime form.
std::string local_time_text(const char* format, WallTime t);
std::string local_time_text(const char* format);

// Local calendar date of `t` shifted by whole days (for period bounds).
struct LocalDate {
  int year = 0;
  int month = 0;
  int day = 0;
};
LocalDate local_date(WallTime t, int add_days = 0);

// GetSystemTimePreciseAsFileTime: 100-ns intervals since 1601-01-01 UTC.
std::uint64_t filetime_now();

// Replaces the clocks for tests; an empty function restores the system clock.
struct ClockOverride {
  std::function<MonoTime()> mono;
  std::function<WallTime()> wall;
};
void set_clock_override(ClockOverride o);

}  // namespace morvane::platform
