// The bridge's routes, each path named once: its method and the gate its
// requests pass. The gate (bridge/bridge_gate.h) decides from a request's head
// what its route asks for, and the dispatch hands the request to the route's
// endpoint, both by the lookup below.
//   POST /session   {"code":CODE} → {"ok":TOKEN} | {"err":TEXT}: a one-time
//                   code (bridge/session_codes.h) traded for the token
//   POST /invoke    {"cmd":NAME,"args":{...}} → {"ok":RESULT} | {"err":TEXT}
//   POST /listen    {"event":NAME} → {"ok":ID}
//   POST /unlisten  {"event":NAME,"id":ID} → {"ok":null}
//   GET  /events    one server-sent-event stream of every listened event
//   GET  any other  the embedded front end (resolved as AssetProvider does),
//                   with its Content-Type and the page's security policy
#pragma once

#include <array>
#include <string_view>

#include "bridge/connection_budget.h"

namespace morvane::bridge {

enum class Gate {
  page,     // the page's files: no token
  session,  // the trade: no token (the code in its body is the credential)
  command,  // commands and subscriptions: the token
  stream,   // the event stream: the token
};

enum class Endpoint { session, invoke, listen, unlisten, events, page };

struct Route {
  Endpoint endpoint;
  std::string_view method;
  std::string_view path;  // empty: every path no other route names
  Gate gate;
};

inline constexpr std::array<Route, 6> kRoutes = {{
    {Endpoint::session, "POST", "/session", Gate::session},
    {Endpoint::invoke, "POST", "/invoke", Gate::command},
    {Endpoint::listen, "POST", "/listen", Gate::command},
    {Endpoint::unlisten, "POST", "/unlisten", Gate::command},
    {Endpoint::events, "GET", "/events", Gate::stream},
    {Endpoint::page, "GET", "", Gate::page},
}};

// What a gate asks of a request's head, and which part of the connection
// budget its connection then takes.
struct GateRule {
  bool token;        // the per-launch token in kTokenHeader
  bool json;         // a body of application/json, read by the one JSON reader
  bool head_as_get;  // HEAD is answered as GET is
  ConnectionKind share;
};

GateRule rule_of(Gate gate);

// The route of a request's (decoded) path.
const Route& route_for(std::string_view path);

// The route's method, or HEAD where its gate answers it as GET.
bool method_allowed(const Route& route, std::string_view method);

}  // namespace morvane::bridge
