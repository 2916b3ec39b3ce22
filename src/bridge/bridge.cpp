#include "bridge/bridge.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "bridge/accept_encoding.h"
#include "bridge/bridge_gate.h"
#include "bridge/bridge_routes.h"
#include "bridge/bridge_server.h"
#include "bridge/bridge_token.h"
#include "bridge/command_runner.h"
#include "bridge/content_policy.h"
#include "bridge/event_streams.h"
#include "bridge/mime_type.h"
#include "bridge/session_codes.h"
#include "core/json_text.h"
#include "platform/observe.h"

namespace morvane::bridge {

namespace {

using namespace std::chrono_literals;

constexpr auto kKeepAliveComment = 15s;
// How often a quiet event stream looks whether its client is still there.
constexpr auto kPeerLook = 250ms;

void answer(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body, "application/json");
}

void refuse(httplib::Response& res, int status, std::string_view why) {
  answer(res, status, nlohmann::json{{"err", std::string(why)}}.dump());
}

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
      case Endpoint::session: return with_json(req, res, &LoopbackBridge::session);
      case Endpoint::invoke: return with_json(req, res, &LoopbackBridge::invoke);
      case Endpoint::listen: return with_json(req, res, &LoopbackBridge::subscribe);
      case Endpoint::unlisten: return with_json(req, res, &LoopbackBridge::unsubscribe);
      case Endpoint::events: return events(res);
      case Endpoint::page: return asset(req, res);
    }
  }

  using JsonHandler = void (LoopbackBridge::*)(nlohmann::json, httplib::Response&);
  void with_json(const httplib::Request& req, httplib::Response& res, JsonHandler handler) {
    if (auto body = checked_json(req, res)) (this->*handler)(std::move(*body), res);
  }

  std::optional<nlohmann::json> checked_json(const httplib::Request& req, httplib::Response& res) {
    // The one reader: its depth limit keeps deep nesting from exhausting the
    // stack here or in a handler, and a repeated key ("cmd" twice) is refused
    // rather than silently taking the last one.
    auto parsed = parse_json_text(req.body, {.repeated_keys = true});
    if (!parsed) {
      refuse(res, 400, parsed.error());
      return std::nullopt;
    }
    if (!parsed->repeated_keys.empty()) {
      refuse(res, 400, "the request repeats the key " + parsed->repeated_keys.front());
      return std::nullopt;
    }
    if (!parsed->value.is_object()) {
      refuse(res, 400, "the request must be one JSON object");
      return std::nullopt;
    }
    return std::move(parsed->value);
  }

  // The program's event a subscription names, or the refusal answered.
  std::optional<std::string> event_of(const nlohmann::json& body, httplib::Response& res) {
    auto event = body.find("event");
    if (event == body.end() || !event->is_string()) {
      refuse(res, 400, "\"event\" must be a text");
      return std::nullopt;
    }
    std::string name = event->get<std::string>();
    if (std::ranges::find(events_, name) == events_.end()) {
      refuse(res, 400, "unknown event: " + name);
      return std::nullopt;
    }
    return name;
  }

  void subscribe(nlohmann::json body, httplib::Response& res) {
    auto name = event_of(body, res);
    if (name) answer(res, 200, nlohmann::json{{"ok", streams_.listen(std::move(*name))}}.dump());
  }

  void unsubscribe(nlohmann::json body, httplib::Response& res) {
    auto name = event_of(body, res);
    if (!name) return;
    auto id = body.find("id");
    if (id == body.end() || !id->is_number_unsigned()) return refuse(res, 400, "\"id\" must be a subscription id");
    streams_.unlisten(*name, id->get<std::uint64_t>());
    answer(res, 200, R"({"ok":null})");
  }

  void invoke(nlohmann::json body, httplib::Response& res) {
    auto cmd = body.find("cmd");
    if (cmd == body.end() || !cmd->is_string()) return refuse(res, 400, "\"cmd\" must be a text");
    auto args = nlohmann::json::object();
    if (auto given = body.find("args"); given != body.end()) args = std::move(*given);
    if (!args.is_object()) return refuse(res, 400, "\"args\" must be an object");
    std::string name = cmd->get<std::string>();
    if (!runner_.has(name)) return refuse(res, 404, "command not found: " + name);
    auto result = runner_.run(name, std::move(args));
    if (result) return answer(res, 200, "{\"ok\":" + *result + "}");
    answer(res, 200, nlohmann::json{{"err", result.error()}}.dump(-1, ' ', false,
                                                                   nlohmann::json::error_handler_t::replace));
  }

  // The code is spent here, by its first trade, whether or not this client
  // then reads the answer.
  void session(nlohmann::json body, httplib::Response& res) {
    auto code = body.find("code");
    if (code == body.end() || !code->is_string()) return refuse(res, 400, "\"code\" must be a text");
    if (auto r = codes_.redeem(code->get_ref<const std::string&>()); !r)
      return answer(res, 200, nlohmann::json{{"err", r.error()}}.dump());
    answer(res, 200, nlohmann::json{{"ok", token_}}.dump());
  }

  void events(httplib::Response& res) {
    if (!stream_logged_.exchange(true)) platform::observe("bridge", {{"do", "events"}});
    auto client = streams_.open();
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, client, quiet_since = std::chrono::steady_clock::now()](std::size_t,
                                                                        httplib::DataSink& sink) mutable {
          for (;;) {
            auto text = streams_.next(client, kPeerLook);
            if (!text) return false;  // dropped or stopping: the connection closes
            auto now = std::chrono::steady_clock::now();
            if (text->empty()) {
              // A client that went away frees its connection now, not at the next keep-alive.
              if (server_.peer_gone()) return false;
              if (now - quiet_since < kKeepAliveComment) continue;
              *text = ": ping\n\n";
            }
            quiet_since = now;
            return sink.write(text->data(), text->size());
          }
        },
        [this, client](bool) { streams_.close(client); });
  }

  void asset(const httplib::Request& req, httplib::Response& res) {
    auto key = assets_ ? assets_->resolve_decoded(req.path) : std::nullopt;
    auto body = key ? assets_->body(*key, accepts_brotli(req)) : std::nullopt;
    if (!page_logged_.exchange(true)) platform::observe("bridge", {{"do", "page"}, {"path", req.path}});
    if (!body) {
      res.status = 404;
      res.set_content("not found", "text/plain; charset=utf-8");
      return;
    }
    res.set_header("Content-Security-Policy", page_policy(origin(), assets_->script_hashes(*key)));
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-cache");
    res.set_header("Vary", "Accept-Encoding");
    if (!body->encoding.empty()) res.set_header("Content-Encoding", std::string(body->encoding));
    send_unchanged(res, body->bytes, std::string(mime_type(*key)));
  }

  static bool accepts_brotli(const httplib::Request& req) {
    std::string all;
    for (auto [it, end] = req.headers.equal_range("Accept-Encoding"); it != end; ++it) all += it->second + ",";
    return accepts_encoding(all, "br");
  }

  // The library compresses a body it holds itself when the client accepts a
  // coding; bytes handed over through a provider of known length go out as
  // they are. They live as long as the asset provider the provider keeps.
  void send_unchanged(httplib::Response& res, std::string_view bytes, const std::string& type) {
    if (bytes.empty()) return res.set_content("", type);
    res.set_content_provider(bytes.size(), type,
                             [bytes, keep = assets_](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               return sink.write(bytes.data() + offset, std::min(length, bytes.size() - offset));
                             });
  }

  std::shared_ptr<const AssetProvider> assets_;
  CommandRunner runner_;
  EventStreams streams_;
  std::vector<std::string> events_;
  SessionCodes codes_;
  std::string token_;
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
