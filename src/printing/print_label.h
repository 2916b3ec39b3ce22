// Printing one label with a given set of settings, on the printer they name.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/settings.h"

namespace morvane {

// Renders the label (size, orientation, underline, optional date line) and
// prints it on the NIIMBOT printer when `mode` is exactly "niimbot", else on
// the Windows printer `printer`. Blocks until the printer has the page; call
// it from a plain thread. Errors are the user-facing texts, unchanged.
std::expected<void, std::string> print_label(const Settings& settings, std::string_view text);

// `density` held to the NIIMBOT range 1..5.
std::uint8_t niimbot_density(std::int64_t density);

}  // namespace morvane
