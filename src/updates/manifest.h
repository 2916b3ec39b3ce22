// The vendor service's release manifest: validated whole, then compared with
// the running version, and only then is the platform entry chosen.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "updates/found_update.h"
#include "updates/semver.h"

namespace morvane {

// The platform keys looked up, in this order.
inline constexpr const char* kPlatformKeys[] = {"windows-x86_64-nsis", "windows-x86_64"};

// None when the announced version is not above `current`.
std::expected<std::optional<FoundUpdate>, std::string> read_release_manifest(std::string_view body,
                                                                             const SemVer& current);

}  // namespace morvane
