// The bridge's gate: everything a request's head decides, before a byte of
// its body is read (the threats: bridge/bridge_checks.h). Every request must
// name our address in Host and, when it has an Origin, come from our own; its
// method must be its route's, and it must show what the route's gate asks
// (bridge/bridge_routes.h): the per-launch token, a JSON body; a body, if any,
// must be of a size a real call has.
#pragma once

#include <httplib.h>

#include <expected>
#include <string_view>

#include "bridge/bridge_checks.h"
#include "bridge/bridge_routes.h"

namespace morvane::bridge {

// The request's route when its head passes the gate, else the answer it gets.
std::expected<const Route*, Refusal> pass_gate(const httplib::Request& req, int port, std::string_view token);

}  // namespace morvane::bridge
