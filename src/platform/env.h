// Environment lookup with Windows semantics: a variable is either unset, set to
// something that is not valid Unicode, or set to a (UTF-8) text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::platform {

enum class EnvState { unset, not_unicode, value };

struct EnvValue {
  EnvState state = EnvState::unset;
  std::string value;  // UTF-8; meaningful only for EnvState::value
};

// Reads one variable. On Windows the value is UTF-16 and "not valid Unicode"
// means an unpaired surrogate; on posix it means bytes that are not valid UTF-8.
EnvValue env_lookup(std::string_view name);

// The value when it is set, valid and not empty; none otherwise.
std::optional<std::string> env_nonempty(std::string_view name);

// The command line as UTF-8 texts, the program path first. main hands its
// argc/argv; the posix backend keeps them (they are UTF-8 there). On Windows
// the backend ignores them and parses GetCommandLineW() itself (with
// CommandLineToArgvW), because the C runtime's ANSI argv loses every
// character outside the code page.
void set_command_line(int argc, char** argv);
const std::vector<std::string>& command_line();

}  // namespace morvane::platform
