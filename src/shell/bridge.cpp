#include "shell/bridge.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/json_text.h"
#include "platform/observe.h"
#include "shell/accept_encoding.h"
#include "shell/bridge_checks.h"
#include "shell/bridge_server.h"
#include "shell/bridge_token.h"
#include "shell/command_runner.h"
#include "shell/content_policy.h"
#include "shell/event_streams.h"
#include "shell/mime_type.h"
#include "shell/session_codes.h"

namespace morvane::shell {

namespace {

using namespace std::chrono_literals;

constexpr auto kKeepAliveComment = 15s;
// How often a quiet event stream looks whether its client is still there.
constexpr auto kPeerLook = 250ms;

// `body` must already be JSON text. "no-store" matters because one of these answers carries the
// token, which no cache may keep.
void answer(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body, "application/json");
}

// A refusal has the shape of a failed command, {"err": "..."}; the status tells them apart, since
// a command that ran and failed is answered with 200.
void refuse(httplib::Response& res, int status, std::string_view why) {
  answer(res, status, nlohmann::json{{"err", std::string(why)}}.dump());
}

// Tells a missing header from an empty one: origin_allowed() lets a request without Origin pass
// but not one whose Origin is empty. The view points into the request and must not outlive it.
std::optional<std::string_view> header(const httplib::Request& req, const char* name) {
  auto it = req.headers.find(name);
  if (it == req.headers.end()) return std::nullopt;
  return std::string_view(it->second);
}

bool is_command_path(const std::string& path) {
  return path == "/invoke" || path == "/listen" || path == "/unlisten";
}

constexpr std::string_view kSessionPath = "/session";

class LoopbackBridge final : public Bridge {
 public:
  explicit LoopbackBridge(BridgeOptions o)
      : assets_(std::move(o.assets)),
        runner_(std::move(o.commands), std::move(o.post_to_main), o.task_threads),
        streams_(o.stream_queue_limit, o.subscription_limit),
        events_(std::move(o.events)),
        codes_(o.session_code_limit),
        token_(new_bridge_token()) {}

  // The server thread and the handlers hold `this`, so the thread must be joined before any member
  // goes away; destroying a std::thread that is still joinable would also end the process.
  ~LoopbackBridge() override { stop(); }

  std::expected<void, std::string> listen() {
    // Small answers go out at once instead of waiting for the peer's delayed ACK.
    server_.set_tcp_nodelay(true);
    // The routes and the gate go in before the loop starts, so no request can meet a server
    // without them.
    route();
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return std::unexpected(std::string("the bridge could not listen on 127.0.0.1"));
    // port_ is set before this thread starts, so the handlers can read it without a lock; gate()
    // compares Host and Origin with it.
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
    // Only the first call does the work; the destructor's call after an explicit stop() returns
    // here.
    if (stopped_.exchange(true)) return;
    server_.end_connections();
    // Once the streams are closed, next() yields none and the /events providers return false,
    // instead of holding their connections open while the thread is being joined.
    streams_.close_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void route() {
    // Runs before the library looks for a route. Handled means that `res` is already complete and
    // no route may run.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return refused(req, res) ? httplib::Server::HandlerResponse::Handled
                               : httplib::Server::HandlerResponse::Unhandled;
    });
    // A client that waits for leave to send its body hears the refusal instead.
    server_.set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
      // A request let through here meets the gate again before routing, so gate() has to bear
      // running twice for one request.
      return refused(req, res) ? res.status : 100;
    });
    // A request whose reading failed (too slow, too large) is answered why.
    server_.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request&, httplib::Response& res) {
      // The library calls this for answers with an error status, the handlers' own 400s and 404s
      // included. Zero means that reading did not fail, and such an answer keeps the body it has.
      int status = server_.fault_status();
      if (status == 0) return httplib::Server::HandlerResponse::Unhandled;
      refuse(res, status, status == 408 ? "the request came too slowly" : "the request is too large");
      return httplib::Server::HandlerResponse::Handled;
    }));
    for (const char* path : {"/invoke", "/listen", "/unlisten"}) {
      server_.Post(path, [this, path = std::string(path)](const httplib::Request& req, httplib::Response& res) {
        if (auto body = checked_json(req, res)) post(path, std::move(*body), res);
      });
    }
    server_.Post(std::string(kSessionPath), [this](const httplib::Request& req, httplib::Response& res) {
      if (auto body = checked_json(req, res)) session(*body, res);
    });
    server_.Get("/events", [this](const httplib::Request&, httplib::Response& res) { events(res); });
    // The library tries GET routes in the order they were added, so this catch-all must stay
    // behind /events. HEAD requests use the GET routes too; the gate lets them through for pages
    // only.
    server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { asset(req, res); });
  }

  // Answers the refusal when the gate refuses the request.
  bool refused(const httplib::Request& req, httplib::Response& res) {
    auto refusal = gate(req);
    if (!refusal) return false;
    // The body, if any, stays unread: the connection cannot carry another request.
    server_.close_after_answer();
    res.set_header("Connection", "close");
    refuse(res, refusal->status, refusal->text);
    return true;
  }

  // Everything the head decides, before any body is read (see bridge_checks.h).
  std::optional<Refusal> gate(const httplib::Request& req) {
    // The first failed check decides the answer. With Host and Origin in front, a request from a
    // foreign page gets the same 403 whatever path, method or token it tries.
    if (!host_allowed(req.get_header_value("Host"), port_)) return Refusal{403, "forbidden: unknown host"};
    if (!origin_allowed(header(req, "Origin"), port_)) return Refusal{403, "forbidden: foreign origin"};
    const bool session = req.path == kSessionPath;
    // /session follows the commands' rules for method and content type, but not their rule for the
    // token.
    const bool command = is_command_path(req.path) || session, stream = req.path == "/events";
    const bool page = !command && !stream;
    // GET /invoke and HEAD /events end here with 405, while HEAD /index.html goes on as a page
    // request.
    if (command ? req.method != "POST" : stream ? req.method != "GET" : req.method != "GET" && req.method != "HEAD")
      return Refusal{405, "method not allowed"};
    // The code in the body of /session is its credential, checked there.
    if (!page && !session && !token_matches(token_, req.get_header_value(std::string(kTokenHeader).c_str())))
      return Refusal{403, "forbidden: missing or wrong token"};
    if (command && !is_json_content_type(req.get_header_value("Content-Type")))
      return Refusal{415, "the request must be application/json"};
    if (auto r = body_refusal(header(req, "Content-Length"), header(req, "Transfer-Encoding"),
                              header(req, "Content-Encoding")))
      return r;
    // A trade has shown no token yet: it shares the token-less connections' part.
    server_.classify(page || session ? ConnectionKind::anonymous
                     : stream        ? ConnectionKind::stream
                                     : ConnectionKind::trusted);
    return std::nullopt;
  }

  // When this returns none, the 400 is already in `res` and the caller has nothing left to do.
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

  // Carries out the three token-bearing commands. /listen and /unlisten share the checks of the
  // event name, which must be one of events_, so a client cannot subscribe to a name of its own
  // invention.
  void post(const std::string& path, nlohmann::json body, httplib::Response& res) {
    if (path == "/invoke") return invoke(std::move(body), res);
    auto event = body.find("event");
    if (event == body.end() || !event->is_string()) return refuse(res, 400, "\"event\" must be a text");
    std::string name = event->get<std::string>();
    if (std::ranges::find(events_, name) == events_.end()) return refuse(res, 400, "unknown event: " + name);
    if (path == "/listen") return answer(res, 200, nlohmann::json{{"ok", streams_.listen(std::move(name))}}.dump());
    auto id = body.find("id");
    // The JSON library keeps 7 as unsigned, -1 as signed and 7.0 as a float, so just whole numbers
    // from zero up pass and the conversion below cannot wrap.
    if (id == body.end() || !id->is_number_unsigned()) return refuse(res, 400, "\"id\" must be a subscription id");
    // The answer is the same null whether or not such a subscription existed.
    streams_.unlisten(name, id->get<std::uint64_t>());
    answer(res, 200, R"({"ok":null})");
  }

  void invoke(nlohmann::json body, httplib::Response& res) {
    auto cmd = body.find("cmd");
    if (cmd == body.end() || !cmd->is_string()) return refuse(res, 400, "\"cmd\" must be a text");
    auto args = nlohmann::json::object();
    // Missing "args" count as an empty object, but an explicit null is refused below. The move
    // empties the value and leaves its key in the body, so `cmd` stays valid.
    if (auto given = body.find("args"); given != body.end()) args = std::move(*given);
    if (!args.is_object()) return refuse(res, 400, "\"args\" must be an object");
    std::string name = cmd->get<std::string>();
    if (!runner_.has(name)) return refuse(res, 404, "command not found: " + name);
    auto result = runner_.run(name, std::move(args));
    // The result must already be JSON text, as it is pasted in without another parse: [1,2] goes
    // out as {"ok":[1,2]}.
    if (result) return answer(res, 200, "{\"ok\":" + *result + "}");
    // An error text may hold bytes that are not UTF-8, on which dump() throws by default; with
    // `replace` they become U+FFFD and the client still gets its answer.
    answer(res, 200, nlohmann::json{{"err", result.error()}}.dump(-1, ' ', false,
                                                                   nlohmann::json::error_handler_t::replace));
  }

  // The code is spent here, by its first trade, whether or not this client
  // then reads the answer.
  void session(const nlohmann::json& body, httplib::Response& res) {
    auto code = body.find("code");
    if (code == body.end() || !code->is_string()) return refuse(res, 400, "\"code\" must be a text");
    // A code that is not accepted is answered like a failed command, with 200 and "err"; the 400
    // above is for a malformed body.
    if (auto r = codes_.redeem(code->get_ref<const std::string&>()); !r)
      return answer(res, 200, nlohmann::json{{"err", r.error()}}.dump());
    // The client shows this token in the kTokenHeader header of its later commands and of /events.
    answer(res, 200, nlohmann::json{{"ok", token_}}.dump());
  }

  // Opens one stream per request. The library calls the first lambda again after each true, so one
  // call waits for one piece of text and writes it; false ends the response. The second lambda
  // runs when the response is over, however it ended, and gives the stream back.
  void events(httplib::Response& res) {
    if (!stream_logged_.exchange(true)) platform::observe("bridge", {{"do", "events"}});
    auto client = streams_.open();
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, client, quiet_since = std::chrono::steady_clock::now()](std::size_t,
                                                                        httplib::DataSink& sink) mutable {
          // next() waits up to 250 ms, and an empty text means that nothing came. A quiet stream
          // thus makes about 60 rounds before its 15 s are up and a ping goes out, a comment line
          // that event-stream clients ignore.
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
            // Real events restart the 15 s as well, so a busy stream carries no pings.
            quiet_since = now;
            return sink.write(text->data(), text->size());
          }
        },
        [this, client](bool) { streams_.close(client); });
  }

  void asset(const httplib::Request& req, httplib::Response& res) {
    // The server has decoded the path once. Decoding again would change its meaning: a request for
    // "%2541" arrives here as "%41" and would become "A".
    auto key = assets_ ? assets_->resolve_decoded(req.path) : std::nullopt;
    auto body = key ? assets_->body(*key, accepts_brotli(req)) : std::nullopt;
    if (!page_logged_.exchange(true)) platform::observe("bridge", {{"do", "page"}, {"path", req.path}});
    // An unknown path resolves to the entry page, so 404 is left for a bridge without assets, a
    // table without an entry page, or a key that yields no body.
    if (!body) {
      res.status = 404;
      res.set_content("not found", "text/plain; charset=utf-8");
      return;
    }
    // Built for each answer, since the policy names the bridge's origin, whose port is known only
    // at run time, and the hashes belong to the page.
    res.set_header("Content-Security-Policy", page_policy(origin(), assets_->script_hashes(*key)));
    res.set_header("X-Content-Type-Options", "nosniff");
    // "no-cache" lets the browser keep a copy but makes it ask before using it again.
    res.set_header("Cache-Control", "no-cache");
    // The same address may give brotli or plain bytes, so a cache must keep the two apart.
    res.set_header("Vary", "Accept-Encoding");
    if (!body->encoding.empty()) res.set_header("Content-Encoding", std::string(body->encoding));
    send_unchanged(res, body->bytes, std::string(mime_type(*key)));
  }

  static bool accepts_brotli(const httplib::Request& req) {
    std::string all;
    // A client may spread the header over several lines; "gzip" and "br" are joined to the single
    // list "gzip,br,".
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
                               // The library may fetch the body in pieces, and the last must not
                               // run past the end: with 10 bytes, offset 8 and length 4, two bytes
                               // are written.
                               return sink.write(bytes.data() + offset, std::min(length, bytes.size() - offset));
                             });
  }

  std::shared_ptr<const AssetProvider> assets_;
  CommandRunner runner_;
  EventStreams streams_;
  // The event names that /listen and /unlisten accept.
  std::vector<std::string> events_;
  SessionCodes codes_;
  std::string token_;
  BridgeServer server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopped_{false};
  // These two flags let the first stream and the first page request be recorded, and none after
  // them.
  std::atomic<bool> stream_logged_{false};
  std::atomic<bool> page_logged_{false};
};

}  // namespace

std::expected<std::unique_ptr<Bridge>, std::string> start_bridge(BridgeOptions options) {
  auto bridge = std::make_unique<LoopbackBridge>(std::move(options));
  // On failure the half-started bridge is destroyed here; its thread never ran, so stop() skips
  // the join.
  if (auto r = bridge->listen(); !r) return std::unexpected(r.error());
  return bridge;
}

}  // namespace morvane::shell
