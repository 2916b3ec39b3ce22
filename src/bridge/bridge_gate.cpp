/*
 * Decides from a request's head whether it goes on to its route. pass_gate() runs its checks in
 * order and the first that fails gives the answer, so a wrong Host gets 403 whatever the path or
 * method. The route has to be found before the token and JSON checks, since its gate says which of
 * them apply.
 */
#include "bridge/bridge_gate.h"

#include <optional>
#include <string>

#include "bridge/bridge_token.h"

namespace morvane::bridge {

namespace {

// Keeps an absent header apart from an empty one. The view points into req and must not outlive
// it.
std::optional<std::string_view> header(const httplib::Request& req, const char* name) {
  auto it = req.headers.find(name);
  if (it == req.headers.end()) return std::nullopt;
  return std::string_view(it->second);
}

}  // namespace

std::expected<const Route*, Refusal> pass_gate(const httplib::Request& req, int port, std::string_view token) {
  if (!host_allowed(req.get_header_value("Host"), port))
    return std::unexpected(Refusal{403, "forbidden: unknown host"});
  if (!origin_allowed(header(req, "Origin"), port))
    return std::unexpected(Refusal{403, "forbidden: foreign origin"});
  const Route& route = route_for(req.path);
  if (!method_allowed(route, req.method)) return std::unexpected(Refusal{405, "method not allowed"});
  const GateRule rule = rule_of(route.gate);
  if (rule.token && !token_matches(token, req.get_header_value(std::string(kTokenHeader).c_str())))
    return std::unexpected(Refusal{403, "forbidden: missing or wrong token"});
  if (rule.json && !is_json_content_type(req.get_header_value("Content-Type")))
    return std::unexpected(Refusal{415, "the request must be application/json"});
  if (auto r = body_refusal(header(req, "Content-Length"), header(req, "Transfer-Encoding"),
                            header(req, "Content-Encoding")))
    return std::unexpected(*r);
  // Points into kRoutes, so it stays valid after the request is gone.
  return &route;
}

}  // namespace morvane::bridge
