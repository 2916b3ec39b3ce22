// The platform folder: where the simulations keep their state and the posix
// backend its rendezvous points (pipe sockets, the single-instance guard):
// %MORVANE_PLATFORM_DIR% when it is set, else the place the system keeps a
// user's local state in: on Windows %LOCALAPPDATA%\morvane, else
// %USERPROFILE%\AppData\Local\morvane; on posix $XDG_STATE_HOME/morvane, else
// ~/.local/state/morvane. Its folders are made owner-only on first use.
// Written on the contracts (env, fs), so every backend runs the same code.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/fs.h"

namespace morvane::platform {

// The platform folder (read from the environment at every call, so a test
// can point it elsewhere).
std::string world_dir();
// world_dir() joined with a relative path; the parent folders are created owner-only.
std::string world_path(const std::string& relative);
// Replaces a file of the world in one step (write_file_replacing), so a reader
// never sees half of it, and first sweeps the temporary files of its writers
// that ended mid-write. Errors: the system's text.
std::expected<void, std::string> world_write_atomic(const std::string& path, std::string_view bytes,
                                                    const ReplaceOptions& options = {});

}  // namespace morvane::platform
