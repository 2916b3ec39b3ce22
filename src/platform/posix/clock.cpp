// posix backend of platform/clock.h: clock_gettime (CLOCK_REALTIME as
// FILETIME, CLOCK_MONOTONIC) and localtime_r.
#include "platform/clock.h"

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
  ::localtime_r(&secs, &tm);
  return tm;
}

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
  // 100-ns intervals between 1601-01-01 and 1970-01-01.
  constexpr std::uint64_t kEpochDelta = 116444736000000000ULL;
  auto since_unix = std::chrono::duration_cast<std::chrono::nanoseconds>(wall_now().time_since_epoch());
  return kEpochDelta + static_cast<std::uint64_t>(since_unix.count() / 100);
}

}  // namespace morvane::platform
