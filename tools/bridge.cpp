// A local client of the running program's bridge (its address and token come
// from bridge.json under the platform folder).
//
//   bridge invoke NAME [JSON]   calls a command; prints its result as one JSON
//                               line, or its error text on the error output
//                               (exit code 1)
//   bridge listen [EVENT...]    subscribes to the events (by default every
//                               event the program sends) and prints each as
//                               {"event":NAME,"payload":...}, one line each
#include <httplib.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "guarded_main.h"
#include "platform/sim/bridge_address.h"

namespace {

using morvane::platform::BridgeAddress;

int usage() {
  std::fprintf(stderr, "usage: bridge invoke NAME [JSON] | bridge listen [EVENT...]\n");
  return 2;
}

httplib::Client client_for(const BridgeAddress& a) {
  httplib::Client c(a.url);
  c.set_read_timeout(std::chrono::hours(24));
  c.set_default_headers({{std::string(morvane::bridge::kTokenHeader), a.token}});
  return c;
}

int invoke(const BridgeAddress& a, const std::string& name, const std::string& args_text) {
  auto args = nlohmann::json::parse(args_text, nullptr, false);
  if (args.is_discarded()) {
    std::fprintf(stderr, "bridge: the arguments are not JSON\n");
    return 2;
  }
  auto res = client_for(a).Post("/invoke", nlohmann::json{{"cmd", name}, {"args", args}}.dump(), "application/json");
  if (!res) {
    std::fprintf(stderr, "bridge: %s\n", httplib::to_string(res.error()).c_str());
    return 2;
  }
  auto body = nlohmann::json::parse(res->body, nullptr, false);
  if (body.is_object() && body.contains("ok")) {
    std::printf("%s\n", body["ok"].dump().c_str());
    return 0;
  }
  std::string err = body.is_object() && body.contains("err") && body["err"].is_string() ? body["err"].get<std::string>()
                                                                                       : res->body;
  std::fprintf(stderr, "%s\n", err.c_str());
  return 1;
}

// Prints each complete event of the stream; comments are skipped.
void print_events(std::string& pending) {
  for (std::size_t end; (end = pending.find("\n\n")) != std::string::npos; pending.erase(0, end + 2)) {
    std::string block = pending.substr(0, end);
    if (!block.starts_with("event: ")) continue;
    std::size_t nl = block.find('\n');
    auto payload = nlohmann::json::parse(block.substr(nl + 7), nullptr, false);
    std::printf("%s\n", nlohmann::json{{"event", block.substr(7, nl - 7)}, {"payload", payload}}.dump().c_str());
    std::fflush(stdout);
  }
}

int listen(const BridgeAddress& a, std::vector<std::string> events) {
  if (events.empty()) events = {"status", "queue", "stats-changed", "update", "update-progress"};
  auto c = client_for(a);
  for (const auto& e : events) {
    auto res = c.Post("/listen", nlohmann::json{{"event", e}}.dump(), "application/json");
    if (!res || res->status != 200) {
      std::fprintf(stderr, "bridge: could not listen to %s\n", e.c_str());
      return 1;
    }
  }
  std::string pending;
  auto res = c.Get("/events", [&](const char* data, std::size_t size) {
    pending.append(data, size);
    print_events(pending);
    return true;
  });
  return res ? 0 : 1;
}

int run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  auto address = morvane::platform::sim::read_published_bridge();
  if (!address) {
    std::fprintf(stderr, "bridge: %s (is the program running?)\n", address.error().c_str());
    return 2;
  }
  if (args[0] == "invoke" && (args.size() == 2 || args.size() == 3))
    return invoke(*address, args[1], args.size() == 3 ? args[2] : "{}");
  if (args[0] == "listen") return listen(*address, {args.begin() + 1, args.end()});
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  return morvane::tools::guarded_main("bridge", [&] { return run(argc, argv); });
}
