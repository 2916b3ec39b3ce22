// The batched WB lookup as the scan workers use it. A worker registers its
// code (joining a request for the same code if one is in the map), the one
// lookup thread answers every open request per pass, and the worker takes the
// answer when the request is done or its own wait is over.
//
// Worker side, in order:
//   auto max = wb_previous_max(path);                 // no lock held
//   auto answer = wb_lookup_scan(wb, code, max);      // register + wait + take
// or the three steps separately: register_lookup, await_lookup.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/scan_types.h"
#include "platform/clock.h"
#include "wbdb/wb_database.h"

namespace morvane {

// The largest acceptance mark of the goods table, on a connection of its own;
// none when the column is missing (by the last probe), the value is not an
// integer, or anything fails. Kept for the file state it was read from; with
// the scanned code, the walk that reads it also reads that code's batch for
// the first pass.
std::optional<std::int64_t> wb_previous_max(const WbDatabase& wb, const std::string& path,
                                            std::string_view code = {});

// Registers a request for the code, or joins the one already in the map, and
// starts the lookup thread when none runs. Returns the end of this worker's
// wait (now + timing.worker_wait).
platform::MonoTime register_lookup(const std::shared_ptr<WbDatabase>& wb, const std::string& code,
                                   std::optional<std::int64_t> previous_max);

// What one worker takes from its request.
struct WbLookupAnswer {
  WbLookupResult result;
  std::string details;  // the decision-log details of the last deciding pass
};

// Waits until the request is done or `wait_end` has come, then takes the
// answer from the request as it stands and drops this worker from it (the
// last one removes it from the map).
WbLookupAnswer await_lookup(WbDatabase& wb, const std::string& code, platform::MonoTime wait_end);

// register_lookup followed by await_lookup.
WbLookupAnswer wb_lookup_scan(const std::shared_ptr<WbDatabase>& wb, const std::string& code,
                              std::optional<std::int64_t> previous_max);

// The body of the lookup thread: passes until no request is open. Started by
// register_lookup; holds its reference to the database state until it ends.
void wb_lookup(std::shared_ptr<WbDatabase> wb);

// Ends open requests: all of them, or those whose deadline has passed; gives
// them `text` as reason when set. Raises wake_counter and wakes the waiters.
void finish_lookups(WbDatabase& wb, bool all, const std::optional<std::string>& text);

}  // namespace morvane
