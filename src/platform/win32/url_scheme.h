// An address scheme of a test's own ("morvane-test-123://..."), whose
// "open" runs a program of the test's: what the shell finds when it is
// handed an address of that scheme. Built into the harness library
// (win32/harness/), which no product links.
#pragma once

#include <cstdint>
#include <string_view>

namespace morvane::platform::win32 {

// The scheme for the current user (HKCU\Software\Classes), `command` its
// "open" command line ("%1" the address). Wine 8 does not read the user's
// classes into HKEY_CLASSES_ROOT (wine bug 14771): under wine it goes into
// the prefix's machine classes (HKLM\Software\Classes) instead. The Win32
// code, 0 on success.
std::uint32_t register_url_scheme(std::string_view scheme, std::string_view command);
// Removes what register_url_scheme wrote.
void unregister_url_scheme(std::string_view scheme);

}  // namespace morvane::platform::win32
