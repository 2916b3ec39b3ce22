// A Win32 command line made of a program and its arguments, quoted so that
// CommandLineToArgvW gives each one back unchanged. Private to the harness.
#pragma once

#include <string>
#include <vector>

namespace morvane::platform::win32 {

std::wstring command_line_of(const std::string& program, const std::vector<std::string>& args);

}  // namespace morvane::platform::win32
