// GET /events (bridge/bridge_routes.h): one server-sent-event stream of every
// event its page listens to (bridge/event_streams.h), kept alive by a comment
// when quiet, and ended when its client falls behind, goes away or the bridge
// stops.
#pragma once

#include <httplib.h>

#include "bridge/bridge_server.h"
#include "bridge/event_streams.h"

namespace morvane::bridge {

// Both outlive every answer: the bridge ends the streams before it goes.
void serve_events(EventStreams& streams, BridgeServer& server, httplib::Response& res);

}  // namespace morvane::bridge
