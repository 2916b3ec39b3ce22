// Where the named pipe \\.\pipe\NAME is: on Win32 that name is its path.
// Private to the win32 backend.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

inline std::wstring pipe_path(std::string_view name) { return L"\\\\.\\pipe\\" + wide(name); }

}  // namespace morvane::platform::win32
