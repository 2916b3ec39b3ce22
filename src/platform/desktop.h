// The desktop effects that have no screen here: window show/hide/focus, tray,
// the warning beep, opening a folder, starting a program. On Windows these are
// the real calls; the posix backend writes each as one JSON line to
// actions.log under the platform folder, so tests and a person can see them.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morvane::platform {

// MessageBeep(MB_ICONWARNING).
void warning_beep();
// Show, hide or focus the window with this label.
void window_action(std::string_view window, std::string_view action);
// Tray icon events: created, menu item chosen and so on.
void tray_action(std::string_view action);
// ShellExecuteW("open") on a folder.
void open_folder(std::string_view path);
// Any other outward effect, as {"action": name, ...fields}.
void record_action(std::string_view name, nlohmann::json fields = nlohmann::json::object());

}  // namespace morvane::platform
