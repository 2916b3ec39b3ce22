// The clocks of platform/clock.h on Win32: std::chrono's steady clock
// (QueryPerformanceCounter) and system clock, local time through the C
// runtime (localtime_s), and GetSystemTimePreciseAsFileTime for FILETIME.
#include "platform/clock.h"

#include <windows.h>

#include <ctime>
#include <mutex>

namespace morvane::platform {

namespace {

std::mutex& override_mutex() {
  static std::mutex m;
  return m;
}
ClockOverride& current_override() {
  static ClockOverride o;
  return o;
}

std::tm local_tm(WallTime t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_s(&tm, &secs);
  return tm;
}

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kEpochDelta = 116444736000000000ULL;

}  // namespace

MonoTime mono_now() {
  {
    std::lock_guard lock(override_mutex());
    if (current_override().mono) return current_override().mono();
  }
  return std::chrono::steady_clock::now();
}

WallTime wall_now() {
  {
    std::lock_guard lock(override_mutex());
    if (current_override().wall) return current_override().wall();
  }
  return std::chrono::system_clock::now();
}

void set_clock_override(ClockOverride o) {
  std::lock_guard lock(override_mutex());
  current_override() = std::move(o);
}

std::string local_time_text(const char* format, WallTime t) {
  std::tm tm = local_tm(t);
  char buf[128];
  std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

std::string local_time_text(const char* format) { return local_time_text(format, wall_now()); }

LocalDate local_date(WallTime t, int add_days) {
  std::tm tm = local_tm(t);
  tm.tm_mday += add_days;
  tm.tm_hour = 12;  // noon: a DST change never moves the date
  tm.tm_isdst = -1;
  std::mktime(&tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::uint64_t filetime_now() {
  {
    // An injected wall clock is the FILETIME too, as on posix.
    std::lock_guard lock(override_mutex());
    if (current_override().wall) {
      auto since_unix =
          std::chrono::duration_cast<std::chrono::nanoseconds>(current_override().wall().time_since_epoch());
      return kEpochDelta + static_cast<std::uint64_t>(since_unix.count() / 100);
    }
  }
  FILETIME ft{};
  GetSystemTimePreciseAsFileTime(&ft);
  return (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

}  // namespace morvane::platform
