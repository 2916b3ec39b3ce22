// Core.seen: when each recent scan key was last seen, for the repeat tests of
// the WB consumer ("wb|" + code) and the Ozon bridge ("ozon|...",
// "ozon-event|..."). The caller holds Core.seen's lock.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace morvane {

using SeenMap = std::map<std::string, platform::MonoTime>;

// Entries this old or older go at the next WB scan that reaches its repeat test.
inline constexpr std::chrono::seconds kSeenKeep{600};

// Inserts the key with the instant, or moves an existing key's instant.
void remember_scan(SeenMap& seen, std::string_view key, platform::MonoTime at);
// Removes every entry aged kSeenKeep or more at `now` (a later instant stays).
void forget_old_scans(SeenMap& seen, platform::MonoTime now);

}  // namespace morvane
