// The clocks of platform/clock.h that are the same on every backend: the
// injectable override, std::chrono's steady and system clocks, and local
// time formatting over the backend's local_tm.
#include "platform/clock.h"

#include <mutex>

#include "platform/clock_backend.h"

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

}  // namespace

std::optional<WallTime> overridden_wall_now() {
  std::lock_guard lock(override_mutex());
  if (current_override().wall) return current_override().wall();
  return std::nullopt;
}

MonoTime mono_now() {
  {
    std::lock_guard lock(override_mutex());
    if (current_override().mono) return current_override().mono();
  }
  return std::chrono::steady_clock::now();
}

WallTime wall_now() { return overridden_wall_now().value_or(std::chrono::system_clock::now()); }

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

}  // namespace morvane::platform
