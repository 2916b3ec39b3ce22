// Every request the bridge must refuse is answered without running anything:
// no token, a wrong one, a rebinding Host, a foreign Origin, the wrong method
// or content type. No answer carries a CORS header, and none may be framed.
#include <gtest/gtest.h>

#include "bridge/bridge_fixture.h"
#include "support/case_name.h"

namespace morvane {
namespace {

// One request and the status it must get. `token` only says that a token header is sent. The test
// body picks a wrong value for the row named "WrongToken", so renaming that row would make it send
// the real token.
struct Refusal {
  const char* name;
  const char* method;
  const char* path;
  const char* content_type;
  bool token;
  std::string host_override;    // "" = the right Host; "{port}" is replaced
  std::string origin;           // "" = none
  int status;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

// The expected status also pins the order of the checks: OptionsPreflight has the bridge's own
// Origin and no token, yet expects 405 and not 403, so the method is judged before the token.
const Refusal kRefusals[] = {
    {"NoToken", "POST", "/invoke", "application/json", false, "", "", 403},
    {"WrongToken", "POST", "/invoke", "application/json", true, "", "", 403},
    {"RebindingHost", "POST", "/invoke", "application/json", true, "evil.example:{port}", "", 403},
    {"OtherPortHost", "POST", "/invoke", "application/json", true, "127.0.0.1:1", "", 403},
    {"ForeignOrigin", "POST", "/invoke", "application/json", true, "", "http://evil.example", 403},
    {"OtherLoopbackPortOrigin", "POST", "/invoke", "application/json", true, "", "http://127.0.0.1:1", 403},
    {"NullOrigin", "POST", "/invoke", "application/json", true, "", "null", 403},
    {"GetInvoke", "GET", "/invoke", "", true, "", "", 405},
    {"PutInvoke", "PUT", "/invoke", "application/json", true, "", "", 405},
    {"TextPlain", "POST", "/invoke", "text/plain", true, "", "", 415},
    {"Form", "POST", "/invoke", "application/x-www-form-urlencoded", true, "", "", 415},
    {"ListenWithoutToken", "POST", "/listen", "application/json", false, "", "", 403},
    {"UnlistenWithoutToken", "POST", "/unlisten", "application/json", false, "", "", 403},
    {"EventsWithoutToken", "GET", "/events", "", false, "", "", 403},
    {"EventsForeignOrigin", "GET", "/events", "", true, "", "http://evil.example", 403},
    {"AssetRebindingHost", "GET", "/", "", false, "evil.example:{port}", "", 403},
    {"OptionsPreflight", "OPTIONS", "/invoke", "", false, "", "http://127.0.0.1:{port}", 405},
};

class BridgeRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(BridgeRefuses, WithoutRunningTheCommand) {
  testing::BridgeFixture f;
  const auto& c = GetParam();
  httplib::Headers headers;
  // The wrong token has 64 hex digits like a real one, so its length cannot be what gives it away.
  if (c.token)
    headers.emplace(bridge::kTokenHeader, std::string(c.name) == "WrongToken" ? std::string(64, '0')
                                                                              : f.bridge().token());
  // With "{port}" filled in, evil.example differs from the right Host in its name alone, so a
  // check of the port would not catch it.
  if (!c.host_override.empty()) headers.emplace("Host", testing::with_port(c.host_override, f.port()));
  if (!c.origin.empty()) headers.emplace("Origin", testing::with_port(c.origin, f.port()));
  // The /invoke body is a command that does run when accepted (BridgeAccepts sends the same one),
  // so a request that slipped through would show in `ran`.
  std::string body = std::string(c.path) == "/invoke" ? R"({"cmd":"record","args":{"n":1}})" : R"({"event":"e","id":1})";
  auto cli = f.client();
  // Starts as an error, so a row with a method that no branch below sends fails at the ASSERT
  // instead of passing unsent.
  httplib::Result res{nullptr, httplib::Error::Unknown};
  std::string m = c.method;
  if (m == "POST") res = cli->Post(c.path, headers, body, c.content_type);
  if (m == "PUT") res = cli->Put(c.path, headers, body, c.content_type);
  if (m == "GET") res = cli->Get(c.path, headers);
  if (m == "OPTIONS") res = cli->Options(c.path, headers);
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, c.status);
  EXPECT_EQ(f.ran, 0);
  // A refused /events must not leave a stream registered behind its 403.
  EXPECT_EQ(f.bridge().open_streams(), 0u);
  for (const auto& [name, value] : res->headers) EXPECT_FALSE(name.starts_with("Access-Control")) << name;
  EXPECT_EQ(res->get_header_value("X-Frame-Options"), "DENY");
}

INSTANTIATE_TEST_SUITE_P(Requests, BridgeRefuses, ::testing::ValuesIn(kRefusals),
                         morvane::testing::CaseName());

TEST(BridgeAccepts, OwnOriginUnderBothLoopbackNamesAndAJsonCharset) {
  testing::BridgeFixture f;
  for (const std::string name : {"127.0.0.1", "localhost"}) {
    std::string host = name + ":" + std::to_string(f.port());
    // Built anew each round: Headers is a multimap, so reusing one would send two Host and two
    // Origin headers the second time.
    httplib::Headers h = f.token_header();
    h.emplace("Host", host);
    h.emplace("Origin", "http://" + host);
    auto res = f.client()->Post("/invoke", h, R"({"cmd":"record","args":{"n":1}})", "application/json; charset=utf-8");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << name;
  }
  // One run for each of the two names.
  EXPECT_EQ(f.ran, 2);
}

// A page of another loopback port may frame whatever it can load: every
// answer says no, whatever it is (the page, a missing file, a command's
// answer, a refusal).
TEST(BridgeAnswers, RefuseToBeFramed) {
  testing::BridgeFixture f;
  auto cli = f.client();
  struct Answered {
    const char* name;
    httplib::Result res;
  };
  // The page has to stay first, since the policy check at the end reads answers[0].
  const Answered answers[] = {
      {"page", cli->Get("/")},
      {"missing file", cli->Get("/no-such-file.js")},
      {"command", f.post("/invoke", {{"cmd", "record"}, {"args", {{"n", 1}}}})},
      {"unknown command", f.post("/invoke", {{"cmd", "nothing"}})},
  };
  for (const auto& a : answers) {
    ASSERT_TRUE(a.res) << a.name;
    EXPECT_EQ(a.res->get_header_value("X-Frame-Options"), "DENY") << a.name;
  }
  // The leading "; " demands a directive of its own after another one, not text inside some other
  // value.
  EXPECT_NE(answers[0].res->get_header_value("Content-Security-Policy").find("; frame-ancestors 'none'"),
            std::string::npos);
}

TEST(BridgeToken, IsLongRandomHexAndDiffersPerLaunch) {
  testing::BridgeFixture a, b;
  EXPECT_EQ(a.bridge().token().size(), 64u);
  EXPECT_EQ(a.bridge().token().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a.bridge().token(), b.bridge().token());
  // The token follows "#", and a browser keeps the fragment out of the request it sends.
  EXPECT_EQ(a.bridge().page_url(), a.bridge().origin() + "/#token=" + a.bridge().token());
}

}  // namespace
}  // namespace morvane
