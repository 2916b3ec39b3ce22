/*
 * Keeps the process-wide timings under a mutex; callers get a copy, which later changes do not
 * touch.
 */
#include "niimbot/timings.h"

#include <mutex>

namespace morvane {

namespace {
std::mutex g_mutex;
NiimbotTimings g_timings;
}  // namespace

NiimbotTimings niimbot_timings() {
  std::lock_guard lock(g_mutex);
  return g_timings;
}

void set_niimbot_timings(const NiimbotTimings& t) {
  std::lock_guard lock(g_mutex);
  g_timings = t;
}

}  // namespace morvane
