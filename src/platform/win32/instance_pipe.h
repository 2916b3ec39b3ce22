// The name of the single-instance guard's pipe. Private to the win32
// backend and its tests.
#pragma once

#include <string>
#include <string_view>

namespace morvane::platform::win32 {

// NAME of \\.\pipe\NAME: IDENTIFIER.instance.SESSION, SESSION being this
// process's session (ProcessIdToSessionId). A pipe name is the machine's,
// while the guard's mutex (Local\) is the session's: without the session in
// the name a second user's program would find the first one's pipe.
std::string instance_pipe_name(std::string_view identifier);

}  // namespace morvane::platform::win32
