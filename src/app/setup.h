// The set-up step of the shell's start, and the tray menu it makes.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "shell/app.h"

namespace morvane {

// Stores the application handle in Core, creates the tray, starts the
// background threads, shows the window unless started with "--autostart".
std::expected<void, std::string> setup_app(std::shared_ptr<shell::App> app, std::shared_ptr<Core> core,
                                           const std::vector<std::string>& args);

// The tray menu: "open" shows the main window, "quit" quits; others are ignored.
void on_tray_menu_event(shell::App& app, const std::string& item);

}  // namespace morvane
