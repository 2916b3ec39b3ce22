// Whether the program runs under wine rather than on Windows: wine's ntdll
// exports wine_get_version (GetProcAddress). Tests name the few places where
// wine behaves otherwise than Windows documents, and skip only that assertion.
// Private to the win32 backend and its tests.
#pragma once

namespace morvane::platform::win32 {

bool running_under_wine();

}  // namespace morvane::platform::win32
