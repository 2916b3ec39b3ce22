// Win32 error codes as the layer's errors: one FormatMessageW function gives
// the system's text. The text is the system's alone, so that an error reads
// the same whichever call met it (the neutral fault API of fs_faults.h and
// the tests that compare texts rely on that). Private to the win32 backend.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/fs.h"

namespace morvane::platform::win32 {

// FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM) of the code without its
// trailing line break ("Access is denied."); "Win32 error N" when the system
// has none.
std::string system_message(std::uint32_t code);
// The system's text of the code; none when there is no text.
std::optional<std::string> known_message(std::uint32_t code);

// The OsError of a failed call: the system's text and the code.
// not_found holds for ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND.
OsError os_error(std::uint32_t code);

// os_error of GetLastError() as it stands.
OsError last_os_error();

}  // namespace morvane::platform::win32
