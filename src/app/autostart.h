// The autostart entry: the value named after the product in the current
// user's Run key, holding the quoted executable path and "--autostart".
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace morvane {

inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The Run value's data for an executable path.
std::string autostart_command(std::string_view executable);

// Makes the Run value exist with the current data (written only when it
// differs) or not exist. Errors: "Нет доступа к автозапуску: " + the system's
// text (opening the key, or removing the value fails other than "not found");
// the system's text alone when the executable path is unknown;
// "Не удалось включить автозапуск: " + the system's text when writing fails.
std::expected<void, std::string> sync_autostart(bool enabled);

}  // namespace morvane
