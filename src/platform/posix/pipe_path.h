// Where the Unix socket of the named pipe \\.\pipe\NAME lives: pipes/NAME
// under the platform folder (a folder only the user can enter).
#pragma once

#include <string>
#include <string_view>

namespace morvane::platform::posix {

// The socket path; creates the pipes folder (0700) when missing.
std::string pipe_socket_path(std::string_view name);

}  // namespace morvane::platform::posix
