// The Ozon page's status before the extension has reached the program, and
// while the program cannot make the extension's pipe: then nothing of the
// extension reaches it (another program that took the name gets every
// acceptance instead), and the page says so until the pipe is made.
#pragma once

#include <string>

#include "core/core.h"
#include "platform/fs.h"

namespace morvane {

// "Ожидание расширения…": the status the page shows until something happens.
MarketplaceStatus ozon_waiting_status();

// The pipe as the user may look it up: \\.\pipe\NAME.
std::string ozon_pipe_path(const std::string& name);

// The status while the pipe `name` cannot be made: taken by another program
// (`failure.busy`), or not made for the system's reason.
MarketplaceStatus ozon_pipe_unavailable_status(const std::string& name, const platform::OsError& failure);

// Shows that status on the Ozon page (Core.status, event "status").
void show_ozon_pipe_unavailable(Core& core, const std::string& name, const platform::OsError& failure);
// Once the pipe is made: the Ozon page goes back to waiting, unless its
// status has moved on meanwhile (a label printed from the page).
void clear_ozon_pipe_unavailable(Core& core);

}  // namespace morvane
