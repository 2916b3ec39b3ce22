// Building the shell around Core: the single-instance guard, the set-up step,
// the window handler, and the event loop on the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "shell/app.h"
#include "shell/app_context.h"

namespace morvane {

// Runs the shell until it exits; returns the exit code (0 after a hand-over
// to a running instance).
int run_shell(std::shared_ptr<Core> core, const shell::AppContext& ctx, const std::vector<std::string>& args);

// The set-up step when the shell starts: stores the application handle in
// Core, creates the tray, starts the background threads, shows the window
// unless started with "--autostart".
std::expected<void, std::string> setup_app(std::shared_ptr<shell::App> app, std::shared_ptr<Core> core,
                                           const std::vector<std::string>& args);

// Stops the keyboard hook when it runs.
void stop_background_scanner();

// The tray's "quit": stops the scanner and ends the event loop with 0.
void quit_app(shell::App& app);

// Ctrl-C or a termination request: like the tray's "quit".
void on_interrupt_request();

// The tray menu: "open" shows the main window, "quit" quits; others are ignored.
void on_tray_menu_event(shell::App& app, const std::string& item);

// A second launch: show the main window of this instance.
void on_second_instance(shell::App& app);

enum class WindowEvent { close_requested, focused, moved, other };
// Closing the window only hides it. Returns true when the close is cancelled.
bool hide_on_close(shell::App& app, WindowEvent event);

}  // namespace morvane
