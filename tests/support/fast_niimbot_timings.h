// NIIMBOT time constants scaled down for tests: the simulated printer
// answers at once, so only the order of events matters, not the pauses. The
// waits for an answer keep a margin for a machine loaded by parallel
// sanitizer runs, where an answer that is due at once can take 200 ms.
#pragma once

#include <chrono>

#include "niimbot/timings.h"

namespace morvane::testing {

inline NiimbotTimings fast_timings() {
  using ms = std::chrono::milliseconds;
  NiimbotTimings t;
  t.reply_timeout = ms(400);
  t.reply_poll = ms(20);
  t.write_pause = ms(1);
  t.scan_deadline = ms(500);
  t.scan_poll = ms(30);
  t.connect_timeout = ms(400);
  t.connect_packet_pause = ms(2);
  t.retry_pause = ms(20);
  t.status_deadline = ms(800);
  t.status_poll = ms(5);
  t.idle_disconnect = ms(60000);
  t.discovery_scan = ms(20);
  return t;
}

}  // namespace morvane::testing
