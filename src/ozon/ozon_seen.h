// De-duplication of Ozon events in Core.seen: the event id blocks a resend
// for 600 s, and the same article and address within `duplicates` seconds is
// a repeat. Keys: "ozon-event|" + eventId and "ozon|" + articleId + "|" + address.
#pragma once

#include "core/core.h"
#include "ozon/ozon_event.h"

namespace morvane::ozon {

// How long an event id blocks its resends.
inline constexpr double kSeenWindowSeconds = 600.0;

enum class SeenOutcome {
  kResent,  // the event id was handled less than 600 s ago: nothing happens
  kRepeat,  // the "repeat" row is written and "stats-changed" sent already
  kNew,     // go on to skip, test or print
};

// Holds the Core.seen lock throughout; the repeat row is written under it.
SeenOutcome note_ozon_event(Core& core, const OzonEvent& event, double duplicates);

}  // namespace morvane::ozon
