// Strict RFC 3339 date-time ("2026-12-16T10:00:00Z", "...T10:00:00.5+03:00").
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace morvane {

// Checks the text; the error names what did not fit.
std::expected<void, std::string> check_rfc3339(std::string_view text);

}  // namespace morvane
