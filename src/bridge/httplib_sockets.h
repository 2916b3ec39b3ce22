// The socket calls of cpp-httplib that its public API does not offer (0.11
// keeps them in httplib::detail), and the only place the bridge uses them. The
// bridge's server serves each connection the library's listener accepted with
// a stream of its own making (bridge/bridge_connection.h), so it needs what the
// library's own server uses there: a stream over the bare socket with its
// time-outs, and the socket's close; an event stream also looks whether its
// client is still there without waiting, which the library's streams, whose
// looks wait out their read time-out, cannot.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>

namespace morvane::bridge {

// Runs `serve` on the library's stream over `sock`, whose reads wait at most
// `read_wait` and whose writes at most `write_wait`.
void serve_socket(socket_t sock, std::chrono::microseconds read_wait, std::chrono::microseconds write_wait,
                  const std::function<void(httplib::Stream&)>& serve);

// The socket has bytes to read, or its peer closed or reset it, at this moment.
bool readable_now(socket_t sock);

void close_socket(socket_t sock);

}  // namespace morvane::bridge
