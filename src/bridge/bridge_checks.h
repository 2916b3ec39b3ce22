// What a request must show before the bridge looks at it. A loopback port is
// reachable by every local process and, through the user's browser, by any web
// site: a foreign page may send requests here (cross-site request forgery) or
// point a name of its own at 127.0.0.1 (DNS rebinding). The Host must name our
// loopback address and port, an Origin must be our own, and commands come only
// as POST of JSON (a type a foreign page cannot send without our consent,
// which the bridge never gives: it sends no CORS headers at all).
//
// The same clients can make the bridge spend memory and time: a body of any
// size (a foreign page's no-cors fetch sends one without any token), a body
// that never ends, a body compressed to expand a thousandfold. So everything is
// decided from the request's head, before a byte of its body is read: who may
// send it, and whether its body is of a size a real call has (the largest, the
// settings record, is a few KB; the limit is far above it).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace morvane::bridge {

// "127.0.0.1:PORT" or "localhost:PORT".
bool host_allowed(std::string_view host, int port);
// No Origin (a script or tool), or "http://127.0.0.1:PORT" / "http://localhost:PORT".
bool origin_allowed(std::optional<std::string_view> origin, int port);
// "application/json", with or without parameters such as a charset.
bool is_json_content_type(std::string_view content_type);

// The largest body the bridge reads (its bytes on the wire, for a chunked one).
inline constexpr std::size_t kMaxBodyBytes = std::size_t{1} << 20;

// An answer the bridge gives instead of reading the request's body.
struct Refusal {
  int status;
  std::string_view text;
};

// The body as the head announces it: a Content-Length of digits at most
// kMaxBodyBytes (413 above it, 400 when it is no number), or chunked (cut at
// the limit while it is read); never compressed (415), since the size that
// counts is the one after unpacking.
std::optional<Refusal> body_refusal(std::optional<std::string_view> content_length,
                                    std::optional<std::string_view> transfer_encoding,
                                    std::optional<std::string_view> content_encoding);

}  // namespace morvane::bridge
