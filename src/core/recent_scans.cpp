/*
 * Records and expires scan keys in a map the caller has locked.
 */
#include "core/recent_scans.h"

namespace morvane {

void remember_scan(SeenMap& seen, std::string_view key, platform::MonoTime at) {
  seen.insert_or_assign(std::string(key), at);
}

void forget_old_scans(SeenMap& seen, platform::MonoTime now) {
  // An entry aged 600 seconds goes; one aged 599 stays.
  std::erase_if(seen, [&](const auto& entry) { return entry.second <= now && now - entry.second >= kSeenKeep; });
}

}  // namespace morvane
