// Whether the program runs under wine rather than on Windows: wine's ntdll
// exports wine_get_version (GetProcAddress). Tests name the few places where
// wine behaves otherwise than Windows documents, and skip only that assertion.
// For the tests; built into the harness library, which no product links.
#pragma once

namespace morvane::platform::win32 {

bool running_under_wine();

}  // namespace morvane::platform::win32
