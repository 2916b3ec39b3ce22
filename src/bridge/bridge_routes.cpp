/*
 * Answers from the constant route table which route a path belongs to, what its gate asks and
 * whether a method fits it.
 */
#include "bridge/bridge_routes.h"

#include <algorithm>

namespace morvane::bridge {

// With no such route the fallback in route_for() would dereference end(); with two, the later one
// would never be found.
static_assert(std::ranges::count_if(kRoutes, [](const Route& r) { return r.path.empty(); }) == 1,
              "one route takes every path no other route names");

GateRule rule_of(Gate gate) {
  switch (gate) {
    case Gate::page: return {.token = false, .json = false, .head_as_get = true, .share = ConnectionKind::anonymous};
    // A trade has shown no token yet: it shares the token-less connections' part.
    case Gate::session:
      return {.token = false, .json = true, .head_as_get = false, .share = ConnectionKind::anonymous};
    case Gate::command: return {.token = true, .json = true, .head_as_get = false, .share = ConnectionKind::trusted};
    case Gate::stream: return {.token = true, .json = false, .head_as_get = false, .share = ConnectionKind::stream};
  }
  // Reached only by a value outside the enum, which is asked for both token and JSON.
  return {.token = true, .json = true, .head_as_get = false, .share = ConnectionKind::anonymous};
}

const Route& route_for(std::string_view path) {
  // The match is exact: "/invoke/" falls to the page route, where a POST is refused.
  auto named = std::ranges::find_if(kRoutes, [&](const Route& r) { return !r.path.empty() && r.path == path; });
  if (named != kRoutes.end()) return *named;
  return *std::ranges::find_if(kRoutes, [](const Route& r) { return r.path.empty(); });
}

bool method_allowed(const Route& route, std::string_view method) {
  // HEAD passes on a page path but not on /events, whose gate has head_as_get false.
  return method == route.method || (method == "HEAD" && route.method == "GET" && rule_of(route.gate).head_as_get);
}

}  // namespace morvane::bridge
