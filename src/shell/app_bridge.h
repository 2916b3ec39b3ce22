// The bridge of a running application: serves the command table and the
// front end, carries every event the application emits, and publishes its
// address for local scripts while it listens.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "bridge/bridge.h"
#include "shell/app.h"
#include "shell/app_context.h"

namespace morvane::shell {

// Inline commands run through app.post(); the bridge stays alive as long as
// anything may still emit (the listener holds it).
std::expected<std::shared_ptr<bridge::Bridge>, std::string> start_app_bridge(const std::shared_ptr<App>& app,
                                                                             bridge::CommandTable commands,
                                                                             const AppContext& ctx);

// Shows the page where the program has no window of its own: the user's
// default browser opens the entry page with a fresh one-time code, never the
// token, since the browser keeps the address in its history. From any thread.
void open_page_in_browser(bridge::Bridge& bridge);

// Withdraws the published address (the program is ending).
void stop_app_bridge(bridge::Bridge& bridge);

}  // namespace morvane::shell
