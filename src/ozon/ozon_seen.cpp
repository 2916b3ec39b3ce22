#include "ozon/ozon_seen.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "core/outcome.h"
#include "core/recent_scans.h"
#include "platform/clock.h"

namespace morvane::ozon {

namespace {

double seconds_between(platform::MonoTime from, platform::MonoTime to) {
  return std::chrono::duration<double>(to - from).count();
}

bool resent_recently(const SeenMap& seen, const std::string& key, platform::MonoTime now) {
  auto it = seen.find(key);
  return it != seen.end() && seconds_between(it->second, now) < kSeenWindowSeconds;
}

// Under the seen lock, which the repeat's outcome keeps (seen -> stats, status).
SeenOutcome note_held(Core& core, SeenMap& seen, const OzonEvent& event, double duplicates) {
  const platform::MonoTime now = platform::mono_now();

  const std::string event_key = "ozon-event|" + event.event_id;
  // The stamp stays as it was: a resend does not stretch the window.
  if (resent_recently(seen, event_key, now)) return SeenOutcome::kResent;
  remember_scan(seen, event_key, now);

  const std::string repeat_key = "ozon|" + event.article_id + "|" + event.address;
  auto previous = seen.find(repeat_key);
  bool repeat = false;
  if (previous != seen.end()) {
    double elapsed = std::max(0.0, seconds_between(previous->second, now));
    repeat = duplicates > elapsed;
  }
  remember_scan(seen, repeat_key, now);
  // Without this the map grows by two keys per event for the life of the
  // process whenever no WB scan runs to purge it.
  forget_old_scans(seen, now);

  if (!repeat) return SeenOutcome::kNew;
  StatsEvent row = ozon_event_row(event);
  row.result = "repeat";
  row.error = "Мгновенный дубль";
  row.repeat = true;
  report_outcome(core, row, std::nullopt);  // a repeat sets no status
  return SeenOutcome::kRepeat;
}

}  // namespace

SeenOutcome note_ozon_event(Core& core, const OzonEvent& event, double duplicates) {
  return core.seen.update([&](SeenMap& seen) { return note_held(core, seen, event, duplicates); });
}

}  // namespace morvane::ozon
