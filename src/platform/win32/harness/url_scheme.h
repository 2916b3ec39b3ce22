// An address scheme of a test's own ("morvane-test-123://..."), whose
// "open" runs a program of the test's: what the shell finds when it is
// handed an address of that scheme; the same for a folder. Built into the harness library
// (win32/harness/), which no product links.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
// The "open" command of another class of the shell's, written where
// register_url_scheme writes: "Folder" is what the shell runs for a folder
// handed to it. Wine keeps the class's DDE verb (its explorer serves none),
// so there ShellExecuteW reports a failure after the command has run.
std::uint32_t set_open_command(std::string_view class_name, std::string_view command);
// Removes the class's "open" command only.
void remove_open_command(std::string_view class_name);
// The scheme's (or class's) "open" command line where register_url_scheme writes it;
// none when it has none there (to put back a scheme a test took over, such
// as http).
std::optional<std::string> url_scheme_command(std::string_view scheme);

}  // namespace morvane::platform::win32
