// The system's texts of Win32 error codes, the numbering the registry and
// ShellExecuteW answer in on every backend. The texts are FormatMessageW's
// (English system messages), in the form of OsError::text().
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvane::platform {

// "{message} (os error {code})"; "Unknown error." for a code outside the table.
std::string system_error_text(std::uint32_t error);

// The text of a code the table knows; none otherwise.
std::optional<std::string> known_system_error_text(std::uint32_t error);

}  // namespace morvane::platform
