// The loopback bridge's server: its lifetime, the gate before every route,
// and the dispatch of what passed to the route's endpoint (the JSON routes,
// the event stream, the page).
#include "bridge/bridge.h"

#include <httplib.h>

#include <atomic>
#include <thread>

#include "bridge/bridge_gate.h"
#include "bridge/bridge_routes.h"
#include "bridge/bridge_server.h"
#include "bridge/bridge_token.h"
#include "bridge/command_runner.h"
#include "bridge/event_streams.h"
#include "bridge/events_route.h"
#include "bridge/json_routes.h"
#include "bridge/page_route.h"
#include "bridge/session_codes.h"
#include "platform/observe.h"

namespace morvane::bridge {

namespace {

using namespace std::chrono_literals;

class LoopbackBridge final : public Bridge {
 public:
  explicit LoopbackBridge(BridgeOptions o)
      : assets_(std::move(o.assets)),
        runner_(std::move(o.commands), std::move(o.post_to_main), o.task_threads),
        streams_(o.stream_queue_limit, o.subscription_limit),
        events_(std::move(o.events)),
        codes_(o.session_code_limit),
        token_(new_bridge_token()) {}

  ~LoopbackBridge() override { stop(); }

  std::expected<void, std::string> listen() {
    // Small answers go out at once instead of waiting for the peer's delayed ACK.
    server_.set_tcp_nodelay(true);
    route();
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return std::unexpected(std::string("the bridge could not listen on 127.0.0.1"));
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop() before the server loop runs would be lost; wait for it.
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    return {};
  }

  std::string origin() const override { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const override { return port_; }
  const std::string& token() const override { return token_; }
  std::string mint_session_code() override { return codes_.mint(); }
  void emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    streams_.emit(event, payload);
  }
  std::size_t open_streams() const override { return streams_.open_count(); }
  std::size_t dropped_streams() const override { return streams_.dropped_count(); }
  std::size_t connection_threads() const override { return server_.connection_threads(); }

  void stop() override {
    if (stopped_.exchange(true)) return;
    server_.end_connections();
    streams_.close_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void route() {
    // Every answer, refusals and read faults too, refuses to be framed: the
    // library calls this just before it writes any answer's headers.
    server_.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Frame-Options", "DENY");
    });
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return refused(req, res) ? httplib::Server::HandlerResponse::Handled
                               : httplib::Server::HandlerResponse::Unhandled;
    });
    // A client that waits for leave to send its body hears the refusal instead.
    server_.set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
      return refused(req, res) ? res.status : 100;
    });
    // A request whose reading failed (too slow, too large) is answered why.
    server_.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request&, httplib::Response& res) {
      int status = server_.fault_status();
      if (status == 0) return httplib::Server::HandlerResponse::Unhandled;
      refuse(res, status, status == 408 ? "the request came too slowly" : "the request is too large");
      return httplib::Server::HandlerResponse::Handled;
    }));
    // What passed the gate is its route's (the library reads a POST's body
    // before it calls the handler); what the gate refused never comes here.
    auto serve = [this](const httplib::Request& req, httplib::Response& res) {
      dispatch(route_for(req.path), req, res);
    };
    server_.Get(R"(/.*)", serve);
    server_.Post(R"(/.*)", serve);
  }

  // Answers the refusal when the gate refuses the request, else takes the
  // route's part of the connection budget.
  bool refused(const httplib::Request& req, httplib::Response& res) {
    auto passed = pass_gate(req, port_, token_);
    if (passed) {
      server_.classify(rule_of((*passed)->gate).share);
      return false;
    }
    // The body, if any, stays unread: the connection cannot carry another request.
    server_.close_after_answer();
    res.set_header("Connection", "close");
    refuse(res, passed.error().status, passed.error().text);
    return true;
  }

  void dispatch(const Route& route, const httplib::Request& req, httplib::Response& res) {
    switch (route.endpoint) {
      case Endpoint::session:
      case Endpoint::invoke:
      case Endpoint::listen:
      case Endpoint::unlisten: return json_routes_.serve(route.endpoint, req, res);
      case Endpoint::events:
        if (!stream_logged_.exchange(true)) platform::observe("bridge", {{"do", "events"}});
        return serve_events(streams_, server_, res);
      case Endpoint::page:
        if (!page_logged_.exchange(true)) platform::observe("bridge", {{"do", "page"}, {"path", req.path}});
        return serve_page(assets_, origin(), req, res);
    }
  }

  std::shared_ptr<const AssetProvider> assets_;
  CommandRunner runner_;
  EventStreams streams_;
  std::vector<std::string> events_;
  SessionCodes codes_;
  std::string token_;
  JsonRoutes json_routes_{runner_, streams_, events_, codes_, token_};
  BridgeServer server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> stream_logged_{false};
  std::atomic<bool> page_logged_{false};
};

}  // namespace

std::expected<std::unique_ptr<Bridge>, std::string> start_bridge(BridgeOptions options) {
  auto bridge = std::make_unique<LoopbackBridge>(std::move(options));
  if (auto r = bridge->listen(); !r) return std::unexpected(r.error());
  return bridge;
}

}  // namespace morvane::bridge
