#include "bridge/events_route.h"

#include <chrono>

namespace morvane::bridge {

namespace {

using namespace std::chrono_literals;

constexpr auto kKeepAliveComment = 15s;
// How often a quiet event stream looks whether its client is still there.
constexpr auto kPeerLook = 250ms;

}  // namespace

void serve_events(EventStreams& streams, BridgeServer& server, httplib::Response& res) {
  auto client = streams.open();
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      [&streams, &server, client, quiet_since = std::chrono::steady_clock::now()](
          std::size_t, httplib::DataSink& sink) mutable {
        for (;;) {
          auto text = streams.next(client, kPeerLook);
          if (!text) return false;  // dropped or stopping: the connection closes
          auto now = std::chrono::steady_clock::now();
          if (text->empty()) {
            // A client that went away frees its connection now, not at the next keep-alive.
            if (server.peer_gone()) return false;
            if (now - quiet_since < kKeepAliveComment) continue;
            *text = ": ping\n\n";
          }
          quiet_since = now;
          return sink.write(text->data(), text->size());
        }
      },
      [&streams, client](bool) { streams.close(client); });
}

}  // namespace morvane::bridge
