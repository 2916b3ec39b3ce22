// The security descriptor of an object that only the user of this process
// may open: files written for the owner alone, the pipes of local sockets.
// Private to the win32 backend.
#pragma once

#include <string>

#include "platform/fs.h"

namespace morvane::platform::win32 {

// A protected DACL that grants the user of this process alone, as SDDL
// ("D:P(A;;FA;;;SID)"): nothing inherited from the folder widens it.
OsResult<std::wstring> owner_only_sddl();

}  // namespace morvane::platform::win32
