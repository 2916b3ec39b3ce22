// What a request must show before the bridge looks at it. A loopback port is
// reachable by every local process and, through the user's browser, by any web
// site: a foreign page may send requests here (cross-site request forgery) or
// point a name of its own at 127.0.0.1 (DNS rebinding). The Host must name our
// loopback address and port, an Origin must be our own, and commands come only
// as POST of JSON (a type a foreign page cannot send without our consent,
// which the bridge never gives: it sends no CORS headers at all).
#pragma once

#include <optional>
#include <string_view>

namespace morvane::shell {

// "127.0.0.1:PORT" or "localhost:PORT".
bool host_allowed(std::string_view host, int port);
// No Origin (a script or tool), or "http://127.0.0.1:PORT" / "http://localhost:PORT".
bool origin_allowed(std::optional<std::string_view> origin, int port);
// "application/json", with or without parameters such as a charset.
bool is_json_content_type(std::string_view content_type);

}  // namespace morvane::shell
