// What the system keeps of a named pipe's security, read back for tests.
// Private to the harness and the Win32 backend's tests.
#pragma once

#include <string>
#include <string_view>

#include "platform/fs.h"

namespace morvane::platform::win32 {

// The DACL of \\.\pipe\NAME as SDDL ("D:P(A;;FA;;;SID)"), read through a
// client handle opened with READ_CONTROL alone (GetSecurityInfo); the
// instance it takes sees a client that came and went.
OsResult<std::string> pipe_dacl_sddl(std::string_view name);

// The SID of this process's user as text ("S-1-5-21-...").
OsResult<std::string> our_sid_text();

}  // namespace morvane::platform::win32
