#include "shell/bridge.h"

#include <httplib.h>

#include <atomic>
#include <thread>

#include "platform/observe.h"
#include "shell/bridge_checks.h"
#include "shell/bridge_token.h"
#include "shell/command_runner.h"
#include "shell/content_policy.h"
#include "shell/event_streams.h"
#include "shell/mime_type.h"

namespace morvane::shell {

namespace {

using namespace std::chrono_literals;

// Connections stay open while idle (keep-alive) and each event stream holds
// one for its lifetime, so the pool is roomier than the machine's cores.
constexpr std::size_t kConnectionThreads = 32;
constexpr auto kKeepAliveComment = 15s;

void answer(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body, "application/json");
}

void refuse(httplib::Response& res, int status, std::string_view why) {
  answer(res, status, nlohmann::json{{"err", std::string(why)}}.dump());
}

std::optional<std::string_view> header(const httplib::Request& req, const char* name) {
  auto it = req.headers.find(name);
  if (it == req.headers.end()) return std::nullopt;
  return std::string_view(it->second);
}

class LoopbackBridge final : public Bridge {
 public:
  explicit LoopbackBridge(BridgeOptions o)
      : assets_(std::move(o.assets)),
        runner_(std::move(o.commands), std::move(o.post_to_main), o.task_threads),
        streams_(o.stream_queue_limit),
        token_(new_bridge_token()) {}

  ~LoopbackBridge() override { stop(); }

  std::expected<void, std::string> listen() {
    // Small answers go out at once instead of waiting for the peer's delayed ACK.
    server_.set_tcp_nodelay(true);
    server_.new_task_queue = [] { return new httplib::ThreadPool(kConnectionThreads); };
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
  void emit(std::string_view event, const nlohmann::json& payload) override { streams_.emit(event, payload); }
  std::size_t open_streams() const override { return streams_.open_count(); }
  std::size_t dropped_streams() const override { return streams_.dropped_count(); }

  void stop() override {
    if (stopped_.exchange(true)) return;
    streams_.close_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void route() {
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (!host_allowed(req.get_header_value("Host"), port_)) {
        refuse(res, 403, "forbidden: unknown host");
        return httplib::Server::HandlerResponse::Handled;
      }
      if (!origin_allowed(header(req, "Origin"), port_)) {
        refuse(res, 403, "forbidden: foreign origin");
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
    for (const char* path : {"/invoke", "/listen", "/unlisten"}) {
      server_.Post(path, [this, path = std::string(path)](const httplib::Request& req, httplib::Response& res) {
        if (auto body = checked_json(req, res)) post(path, *body, res);
      });
      server_.Get(path, [](const httplib::Request&, httplib::Response& res) {
        refuse(res, 405, "method not allowed");
      });
    }
    server_.Get("/events", [this](const httplib::Request& req, httplib::Response& res) { events(req, res); });
    server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { asset(req, res); });
    auto not_allowed = [](const httplib::Request&, httplib::Response& res) {
      refuse(res, 405, "method not allowed");
    };
    server_.Post(R"(/.*)", not_allowed);
    server_.Put(R"(/.*)", not_allowed);
    server_.Patch(R"(/.*)", not_allowed);
    server_.Delete(R"(/.*)", not_allowed);
    server_.Options(R"(/.*)", not_allowed);
  }

  bool token_ok(const httplib::Request& req, httplib::Response& res) {
    if (token_matches(token_, req.get_header_value(std::string(kTokenHeader).c_str()))) return true;
    refuse(res, 403, "forbidden: missing or wrong token");
    return false;
  }

  std::optional<nlohmann::json> checked_json(const httplib::Request& req, httplib::Response& res) {
    if (!token_ok(req, res)) return std::nullopt;
    if (!is_json_content_type(req.get_header_value("Content-Type"))) {
      refuse(res, 415, "the request must be application/json");
      return std::nullopt;
    }
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
      refuse(res, 400, "the request must be one JSON object");
      return std::nullopt;
    }
    return body;
  }

  void post(const std::string& path, const nlohmann::json& body, httplib::Response& res) {
    if (path == "/invoke") return invoke(body, res);
    auto event = body.find("event");
    if (event == body.end() || !event->is_string()) return refuse(res, 400, "\"event\" must be a text");
    if (path == "/listen") {
      return answer(res, 200, nlohmann::json{{"ok", streams_.listen(event->get<std::string>())}}.dump());
    }
    auto id = body.find("id");
    if (id == body.end() || !id->is_number_unsigned()) return refuse(res, 400, "\"id\" must be a subscription id");
    streams_.unlisten(event->get<std::string>(), id->get<std::uint64_t>());
    answer(res, 200, R"({"ok":null})");
  }

  void invoke(const nlohmann::json& body, httplib::Response& res) {
    auto cmd = body.find("cmd");
    if (cmd == body.end() || !cmd->is_string()) return refuse(res, 400, "\"cmd\" must be a text");
    auto args = body.value("args", nlohmann::json::object());
    if (!args.is_object()) return refuse(res, 400, "\"args\" must be an object");
    std::string name = cmd->get<std::string>();
    if (!runner_.has(name)) return refuse(res, 404, "command not found: " + name);
    auto result = runner_.run(name, args);
    if (result) return answer(res, 200, "{\"ok\":" + *result + "}");
    answer(res, 200, nlohmann::json{{"err", result.error()}}.dump(-1, ' ', false,
                                                                   nlohmann::json::error_handler_t::replace));
  }

  void events(const httplib::Request& req, httplib::Response& res) {
    if (!token_ok(req, res)) return;
    if (!stream_logged_.exchange(true)) platform::observe("bridge", {{"do", "events"}});
    auto client = streams_.open();
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, client](std::size_t, httplib::DataSink& sink) {
          auto text = streams_.next(client, std::chrono::duration_cast<std::chrono::milliseconds>(kKeepAliveComment));
          if (!text) return false;  // dropped or stopping: the connection closes
          return sink.write(text->data(), text->size());
        },
        [this, client](bool) { streams_.close(client); });
  }

  void asset(const httplib::Request& req, httplib::Response& res) {
    auto key = assets_ ? assets_->resolve_decoded(req.path) : std::nullopt;
    auto bytes = key ? assets_->get(*key) : std::nullopt;
    if (!page_logged_.exchange(true)) platform::observe("bridge", {{"do", "page"}, {"path", req.path}});
    if (!bytes) {
      res.status = 404;
      res.set_content("not found", "text/plain; charset=utf-8");
      return;
    }
    res.set_header("Content-Security-Policy", page_policy(origin(), assets_->script_hashes(*key)));
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-cache");
    res.set_content(std::move(*bytes), std::string(mime_type(*key)));
  }

  std::shared_ptr<const AssetProvider> assets_;
  CommandRunner runner_;
  EventStreams streams_;
  std::string token_;
  httplib::Server server_;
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

}  // namespace morvane::shell
