// The bridge of a running application: serves the command table and the
// front end, carries every event the application emits, and publishes its
// address for local scripts while it listens.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "shell/app.h"
#include "shell/app_context.h"
#include "shell/bridge.h"

namespace morvane::shell {

// Inline commands run through app.post(); the bridge stays alive as long as
// anything may still emit (the listener holds it).
std::expected<std::shared_ptr<Bridge>, std::string> start_app_bridge(const std::shared_ptr<App>& app,
                                                                     CommandTable commands,
                                                                     const AppContext& ctx);

// Stops serving and withdraws the published address (the program is ending).
void stop_app_bridge(Bridge& bridge);

}  // namespace morvane::shell
