// Starting a program the way the Windows shell does, for handing over to an
// installer: ShellExecuteW(nullptr, "open", program, parameters, nullptr,
// SW_SHOW). Where the simulated devices stand in, the start is an effect of
// the record (platform/observe.h) and nothing is started.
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

// GetSystemDirectoryW: the Windows system folder ("C:\Windows\System32"),
// or that of the simulated Windows tree where the devices are simulated.
std::string system_directory();

}  // namespace morvane::platform
