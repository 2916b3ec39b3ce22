// Building the shell around Core: the single-instance guard, the set-up step
// (app/setup.h), the window handler, and the event loop on the main thread.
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

// The tray's "quit": stops the scanner (and the held files' retries) and ends
// the event loop with 0.
void quit_app(shell::App& app);

// Ctrl-C or a termination request: like the tray's "quit".
void on_interrupt_request();

// A second launch: show the main window of this instance.
void on_second_instance(shell::App& app);

enum class WindowEvent { close_requested, focused, moved, other };
// Closing the window only hides it. Returns true when the close is cancelled.
bool hide_on_close(shell::App& app, WindowEvent event);

}  // namespace morvane
