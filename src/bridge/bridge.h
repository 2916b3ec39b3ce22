// The loopback bridge: the one transport between the front end and the back
// end, whatever shows the page (the WebKitGTK window here, a headless browser
// in tests, WebView2 on Windows). An HTTP server on 127.0.0.1 at a port the
// system chooses, serving the embedded front end, commands, subscriptions,
// the event stream and the trade of a one-time code for the token; its routes
// and what each asks of a request are in bridge/bridge_routes.h.
// Every request is decided from its head before a body is read
// (bridge/bridge_gate.h), a body is at most kMaxBodyBytes, and a request must
// arrive whole within its deadline (bridge/bridge_connection.h).
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/asset_provider.h"
#include "bridge/bridge_token.h"
#include "bridge/commands.h"

namespace morvane::bridge {

struct BridgeOptions {
  CommandTable commands;
  std::shared_ptr<const AssetProvider> assets;  // may be empty: no pages
  // Runs a task on the main loop thread (inline commands run there, one at a
  // time, in arrival order).
  std::function<void(std::function<void()>)> post_to_main;
  std::size_t task_threads = 4;
  std::size_t stream_queue_limit = std::size_t{1} << 20;
  // The events a page may listen to (the program's own; any other name is
  // refused), and how many subscriptions are kept (the oldest goes first).
  std::vector<std::string> events = {"status", "queue", "stats-changed", "update", "update-progress"};
  std::size_t subscription_limit = 256;
  // How many one-time codes live at once (the oldest goes first).
  std::size_t session_code_limit = 16;
};

class Bridge {
 public:
  virtual ~Bridge() = default;

  // "http://127.0.0.1:PORT"
  virtual std::string origin() const = 0;
  virtual int port() const = 0;
  virtual const std::string& token() const = 0;
  // The entry page with the token in its fragment, so a reload keeps it:
  // for the embedded window, whose address no other program sees.
  std::string page_url() const { return origin() + "/#token=" + token(); }
  // A new one-time code for POST /session (from any thread), and the entry
  // page with one in its fragment: for an address given to another program,
  // such as the user's default browser.
  virtual std::string mint_session_code() = 0;
  std::string code_page_url() { return origin() + "/#code=" + mint_session_code(); }

  // Sends an event to every open stream (from any thread; never blocks on a
  // client), its payload's members in the order they stand in it.
  virtual void emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;

  // Open streams now, and streams dropped because their client fell behind.
  virtual std::size_t open_streams() const = 0;
  virtual std::size_t dropped_streams() const = 0;
  // Threads serving connections now: they start as connections come.
  virtual std::size_t connection_threads() const = 0;

  // Ends every stream and stops serving.
  virtual void stop() = 0;
};

// Listens on 127.0.0.1 at a free port and serves on threads of its own.
std::expected<std::unique_ptr<Bridge>, std::string> start_bridge(BridgeOptions options);

}  // namespace morvane::bridge
