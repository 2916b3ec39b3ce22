// Every route of the bridge's table over the real bridge: refused when a
// request lacks what its gate asks (the page's files: our address; the trade:
// a live code; commands and the event stream: the token) and served when it
// shows it. A route added to the table is a case here at once.
#include <gtest/gtest.h>

#include <ostream>

#include "bridge/bridge_fixture.h"
#include "bridge/bridge_routes.h"
#include "bridge/session_codes.h"
#include "support/case_name.h"

namespace morvane {
namespace {

using nlohmann::json;

struct RouteCase {
  std::string name;
  bridge::Route route;
};

// Named in CamelCase after the path: "/invoke" is Invoke.
std::vector<RouteCase> route_cases() {
  std::vector<RouteCase> cases;
  for (const auto& r : bridge::kRoutes) {
    std::string name = r.path.empty() ? "EveryOtherPath" : std::string(r.path.substr(1));
    if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    cases.push_back({name, r});
  }
  return cases;
}

const char* gate_name(bridge::Gate gate) {
  switch (gate) {
    case bridge::Gate::page: return "page";
    case bridge::Gate::session: return "session";
    case bridge::Gate::command: return "command";
    case bridge::Gate::stream: return "stream";
  }
  return "?";
}

void PrintTo(const RouteCase& c, std::ostream* os) {
  *os << c.route.method << ' ' << (c.route.path.empty() ? "/" : c.route.path) << " [" << gate_name(c.route.gate)
      << ']';
}

// A request of the route lacking its gate's credential, and its answer.
struct Without {
  const char* what;
  httplib::Headers headers;
  std::string code;  // the code a trade carries
  int status;
};

std::vector<Without> credential_less(bridge::Gate gate, const testing::BridgeFixture& f, const std::string& code) {
  const std::string token(bridge::kTokenHeader);
  switch (gate) {
    case bridge::Gate::page: return {{"foreign_host", {{"Host", "evil.example:" + std::to_string(f.port())}}, "", 403}};
    case bridge::Gate::session: return {{"unknown_code", {}, std::string(64, '0'), 200}, {"no_code", {}, "", 200}};
    case bridge::Gate::command:
    case bridge::Gate::stream:
      return {{"no_token", {}, "", 403},
              {"wrong_token", {{token, std::string(64, '0')}}, "", 403},
              {"code_as_token", {{token, code}}, "", 403}};
  }
  return {};
}

httplib::Headers credential(bridge::Gate gate, const testing::BridgeFixture& f) {
  return gate == bridge::Gate::command || gate == bridge::Gate::stream ? f.token_header() : httplib::Headers{};
}

// The body the page would send to the route.
std::string body_of(bridge::Endpoint endpoint, const std::string& code) {
  switch (endpoint) {
    case bridge::Endpoint::session: return json{{"code", code}}.dump();
    case bridge::Endpoint::invoke: return R"({"cmd":"record","args":{"n":1}})";
    case bridge::Endpoint::listen: return R"({"event":"queue"})";
    case bridge::Endpoint::unlisten: return R"({"event":"queue","id":1})";
    case bridge::Endpoint::events:
    case bridge::Endpoint::page: return "";
  }
  return "";
}

struct Answer {
  int status = 0;  // 0: none came
  std::string type, body, error;
};

// The route's request and its answer; an event stream that opens is not read
// on, its head tells.
Answer send(const testing::BridgeFixture& f, const bridge::Route& route, const httplib::Headers& headers,
            const std::string& body) {
  const std::string path = route.path.empty() ? "/" : std::string(route.path);
  Answer a;
  auto head = [&](const httplib::Response& r) {
    a.status = r.status;
    a.type = r.get_header_value("Content-Type");
    return a.type != "text/event-stream";
  };
  auto read = [&](const char* data, std::size_t size) {
    a.body.append(data, size);
    return true;
  };
  auto res = route.method == "POST" ? f.client()->Post(path.c_str(), headers, body, "application/json")
                                    : f.client()->Get(path.c_str(), headers, head, read);
  if (!res) a.error = httplib::to_string(res.error());
  if (res && route.method == "POST") a = {res->status, res->get_header_value("Content-Type"), res->body, ""};
  return a;
}

// What the route's endpoint answers a request that passed its gate.
void expect_served(testing::BridgeFixture& f, const bridge::Route& route, const std::string& code) {
  if (route.endpoint == bridge::Endpoint::events) {
    testing::EventReader reader(f.port(), f.bridge().token());
    ASSERT_TRUE(reader.wait_open());
    EXPECT_EQ(f.bridge().open_streams(), 1u);
    return;
  }
  auto res = send(f, route, credential(route.gate, f), body_of(route.endpoint, code));
  ASSERT_EQ(res.status, 200) << res.error << res.body;
  switch (route.endpoint) {
    case bridge::Endpoint::session: EXPECT_EQ(json::parse(res.body), (json{{"ok", f.bridge().token()}})); break;
    case bridge::Endpoint::invoke: EXPECT_EQ(f.ran, 1); break;
    case bridge::Endpoint::listen: EXPECT_TRUE(json::parse(res.body).at("ok").is_number_unsigned()); break;
    case bridge::Endpoint::unlisten: EXPECT_EQ(res.body, R"({"ok":null})"); break;
    case bridge::Endpoint::page: EXPECT_TRUE(res.type.starts_with("text/html")) << res.type; break;
    case bridge::Endpoint::events: break;
  }
}

class EveryRoute : public ::testing::TestWithParam<RouteCase> {};

TEST_P(EveryRoute, IsRefusedWithoutItsGatesCredentialAndServedWithIt) {
  testing::BridgeFixture f;
  const bridge::Route& route = GetParam().route;
  const std::string code = f.bridge().mint_session_code();
  for (const auto& without : credential_less(route.gate, f, code)) {
    auto res = send(f, route, without.headers, body_of(route.endpoint, without.code));
    ASSERT_EQ(res.status, without.status) << without.what << ": " << res.error << res.body;
    EXPECT_EQ(res.body.find(f.bridge().token()), std::string::npos) << without.what;
    if (route.gate == bridge::Gate::session) {
      EXPECT_EQ(json::parse(res.body), (json{{"err", std::string(bridge::kCodeRefusedText)}})) << without.what;
    }
  }
  EXPECT_EQ(f.ran, 0);
  EXPECT_EQ(f.bridge().open_streams(), 0u);
  // The live code was not spent by the refusals: the trade takes it now.
  expect_served(f, route, code);
}

INSTANTIATE_TEST_SUITE_P(Table, EveryRoute, ::testing::ValuesIn(route_cases()), testing::CaseName{});

// A path no route names is the page's: commands' methods and the token open
// nothing there, and a named path answers only its own method.
TEST(BridgeRoutes, EachPathAnswersOnlyItsOwnMethod) {
  testing::BridgeFixture f;
  for (const auto& route : bridge::kRoutes) {
    const std::string path = route.path.empty() ? "/index.html" : std::string(route.path);
    auto res = route.method == "POST" ? f.client()->Get(path.c_str(), f.token_header())
                                      : f.client()->Post(path.c_str(), f.token_header(), "{}", "application/json");
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 405) << path;
  }
  EXPECT_EQ(f.bridge().open_streams(), 0u);
}

}  // namespace
}  // namespace morvane
