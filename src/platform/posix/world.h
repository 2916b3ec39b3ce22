// The folder that holds everything the posix backend simulates:
// $MORVANE_PLATFORM_DIR, else $XDG_STATE_HOME/morvane, else
// ~/.local/state/morvane; created with mode 0700 on first use.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace morvane::platform::posix {

// The platform folder (read from the environment at every call, so a test
// can point it elsewhere).
std::string world_dir();
// world_dir() joined with a relative path; the parent folders are created 0700.
std::string world_path(const std::string& relative);
// Replaces a file of the world in one step (a sibling ".tmp", then a durable
// rename), so a reader never sees half of it. Errors: the system's text.
std::expected<void, std::string> world_write_atomic(const std::string& path, std::string_view bytes);

}  // namespace morvane::platform::posix
