// Another program holding a file for a moment, as an antivirus, a backup or a
// sync client does on a user's computer: platform_helper (built beside the
// Windows test programs) opens it with the share mode asked for.
#pragma once

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/harness.h"

namespace morvane::testing {

// Starts the holder and returns once it holds `path` (the test fails, and
// none is returned, when it does not within the wait limit). The holder lets
// go after `hold` and ends; the returned process ends it sooner when it goes.
std::unique_ptr<platform::Process> hold_elsewhere(const std::string& path, platform::HoldShare share,
                                                  std::chrono::milliseconds hold);

// A holder's share mode as a test case.
struct HolderShare {
  const char* name;
  platform::HoldShare share;
};
inline void PrintTo(const HolderShare& h, std::ostream* os) { *os << h.name; }
// Share mode 0, then FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE.
inline std::vector<HolderShare> both_shares() {
  return {{"SharingNothing", platform::HoldShare::nothing}, {"SharingEverything", platform::HoldShare::everything}};
}

}  // namespace morvane::testing
