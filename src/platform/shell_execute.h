// Starting a program the way the Windows shell does, for handing over to an
// installer: ShellExecuteW(nullptr, "open", program, parameters, nullptr,
// SW_SHOW). The simulation records the start in the effect record (verb,
// program, parameters, show state) and answers success, or the code a test
// wrote in the platform folder's file "shell_execute_code".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::platform {

// ShellExecuteW's answer: a value above 32 means the program was started.
std::intptr_t shell_execute_open(std::string_view program, std::string_view parameters);

// The system's message for an answer of 32 or below, in the form of
// OsError::text(); none when the system has no message for that value.
std::optional<std::string> shell_execute_error_text(std::intptr_t code);

// GetSystemDirectoryW: the Windows system folder ("C:\Windows\System32").
// The posix backend answers %WINDIR%\System32 of the simulated Windows tree
// (C:\Windows\System32 when WINDIR is unset).
std::string system_directory();

}  // namespace morvane::platform
