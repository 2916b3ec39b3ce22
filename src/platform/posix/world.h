// The folder that holds everything the posix backend simulates:
// $MORVANE_PLATFORM_DIR, else $XDG_STATE_HOME/morvane, else
// ~/.local/state/morvane; created with mode 0700 on first use.
#pragma once

#include <string>

namespace morvane::platform::posix {

// The platform folder (read from the environment at every call, so a test
// can point it elsewhere).
std::string world_dir();
// world_dir() joined with a relative path; the parent folders are created 0700.
std::string world_path(const std::string& relative);

}  // namespace morvane::platform::posix
