// One-time codes traded for the token over POST /session on the real bridge:
// a code counts once and for sixty seconds of the monotonic clock, only a few
// live at once, the trade needs no token but passes the same gate as every
// other POST, and the code opens no other endpoint.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bridge/bridge_fixture.h"
#include "bridge/raw_connection.h"
#include "bridge/session_codes.h"
#include "platform/clock.h"
#include "support/case_name.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// POST /session of `body` without the token header, with extra headers.
httplib::Result trade_body(const testing::BridgeFixture& f, const std::string& body, httplib::Headers headers = {},
                           const char* type = "application/json") {
  return f.client()->Post("/session", headers, body, type);
}

// A refused code is answered with status 200 as well, so callers compare the JSON and not the
// status. A transport failure or an unparsable body comes back as a value equal to neither a token
// answer nor kRefused. Nothing is thrown for them, which matters because the racing test calls
// this from threads, where an escaping exception would end the program.
json trade(const testing::BridgeFixture& f, const std::string& code) {
  auto res = trade_body(f, json{{"code", code}}.dump());
  if (!res) return {{"transport", httplib::to_string(res.error())}};
  EXPECT_EQ(res->status, 200) << res->body;
  return json::parse(res->body, nullptr, false);
}

// The same answer is expected for an unknown, spent, expired or pushed-out code, so a client
// cannot tell which of these it hit.
const json kRefused = {{"err", std::string(bridge::kCodeRefusedText)}};

TEST(BridgeSession, ACodeTradesForTheTokenOnceAndTheTokenThenServesCommands) {
  testing::BridgeFixture f;
  std::string code = f.bridge().mint_session_code();
  EXPECT_EQ(code.size(), 64u);
  EXPECT_EQ(code.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(code, f.bridge().token());

  json first = trade(f, code);
  // ASSERT rather than EXPECT, because the next step reads first["ok"] as a string and would throw
  // without it.
  ASSERT_EQ(first, (json{{"ok", f.bridge().token()}}));
  auto res = f.client()->Post("/invoke", {{std::string(bridge::kTokenHeader), first["ok"].get<std::string>()}},
                              R"({"cmd":"record","args":{"n":1}})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(f.ran, 1);

  EXPECT_EQ(trade(f, code), kRefused);
  // Asked again because a refusal must not bring the spent code back.
  EXPECT_EQ(trade(f, code), kRefused);
}

TEST(BridgeSession, TheEntryAddressCarriesAFreshCodeAndNeverTheToken) {
  testing::BridgeFixture f;
  std::string a = f.bridge().code_page_url(), b = f.bridge().code_page_url();
  // The code sits in the fragment, which a browser does not send to the server. Cutting off this
  // prefix leaves the bare code for the trades below.
  const std::string prefix = f.bridge().origin() + "/#code=";
  ASSERT_TRUE(a.starts_with(prefix)) << a;
  ASSERT_TRUE(b.starts_with(prefix)) << b;
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find(f.bridge().token()), std::string::npos);
  // Both live: a second address does not spend the first.
  EXPECT_EQ(trade(f, b.substr(prefix.size())), (json{{"ok", f.bridge().token()}}));
  EXPECT_EQ(trade(f, a.substr(prefix.size())), (json{{"ok", f.bridge().token()}}));
}

// A monotonic clock the test moves.
class SessionClock : public ::testing::Test {
 protected:
  void SetUp() override {
    // Time is base_ plus the offset, so it stands still until advance() moves it. SetUp runs
    // before the test body builds its bridge, and the body's bridge is gone before TearDown lifts
    // the override, so the captured `this` stays valid throughout.
    platform::set_clock_override({[this] { return base_ + std::chrono::milliseconds(offset_ms_.load()); }, {}});
  }
  void TearDown() override { platform::set_clock_override({}); }
  void advance(std::chrono::milliseconds d) { offset_ms_ += d.count(); }

 private:
  platform::MonoTime base_ = std::chrono::steady_clock::now();
  // Atomic because the bridge reads the clock on a thread of its own while the test thread moves
  // it or waits for the answer.
  std::atomic<long long> offset_ms_{0};
};

struct Age {
  const char* name;
  std::chrono::milliseconds after;
  bool trades;
};

void PrintTo(const Age& c, std::ostream* os) { *os << c.name; }

// SessionClock already derives from ::testing::Test, so the parameter comes from
// WithParamInterface. TestWithParam would bring in a second Test base.
class CodeAge : public SessionClock, public ::testing::WithParamInterface<Age> {};

TEST_P(CodeAge, CountsForSixtySecondsOfTheMonotonicClock) {
  testing::BridgeFixture f;
  std::string code = f.bridge().mint_session_code();
  advance(GetParam().after);
  json answer = trade(f, code);
  if (GetParam().trades)
    EXPECT_EQ(answer, (json{{"ok", f.bridge().token()}}));
  else
    EXPECT_EQ(answer, kRefused);
}

// The end of the minute is exclusive: at 59,999 ms a code still trades, at 60,000 ms it does not.
const Age kAges[] = {
    {"AtOnce", 0ms, true},
    {"JustBeforeAMinute", 59'999ms, true},
    {"AtAMinute", 60'000ms, false},
    {"AnHourLater", 3'600'000ms, false},
};

INSTANTIATE_TEST_SUITE_P(Ages, CodeAge, ::testing::ValuesIn(kAges), morvane::testing::CaseName());

TEST_F(SessionClock, AnExpiredCodeLeavesItsYoungerNeighbourLive) {
  testing::BridgeFixture f;
  std::string old_code = f.bridge().mint_session_code();
  advance(30s);
  std::string young = f.bridge().mint_session_code();
  // The old code is now 30 + 30 = 60 seconds old and just expired, while the young one is 30
  // seconds old. Expiry therefore has to go by each code's own minting time.
  advance(30s);
  EXPECT_EQ(trade(f, old_code), kRefused);
  EXPECT_EQ(trade(f, young), (json{{"ok", f.bridge().token()}}));
}

// `from` is a plain function pointer, so the lambdas in the table cannot capture. They get the
// live code and the token as arguments because both exist only once the test has started its
// bridge.
struct Unknown {
  const char* name;
  // The text sent, made from the live code.
  std::string (*from)(const std::string& live, const std::string& token);
};

void PrintTo(const Unknown& c, std::ostream* os) { *os << c.name; }

// Prefix sends 63 characters and Longer 65, so neither a partial match nor a match of the first 64
// may count. TheToken has the length and alphabet of a code, yet must not work as one.
const Unknown kUnknown[] = {
    {"Empty", [](const std::string&, const std::string&) { return std::string(); }},
    {"Random", [](const std::string&, const std::string&) { return std::string(64, 'a'); }},
    {"TheToken", [](const std::string&, const std::string& token) { return token; }},
    {"Prefix", [](const std::string& live, const std::string&) { return live.substr(0, 63); }},
    {"Longer", [](const std::string& live, const std::string&) { return live + "0"; }},
    {"UpperCase",
     [](const std::string& live, const std::string&) {
       std::string s = live;
       for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       // A code made only of digits has no upper-case form and would still be the live one, so
       // that rare case sends 64 times 'A' instead.
       return s == live ? std::string(64, 'A') : s;
     }},
    {"LastDigitChanged",
     [](const std::string& live, const std::string&) {
       std::string s = live;
       // Swaps in a digit that is sure to differ: a final '0' becomes '1', anything else becomes
       // '0'.
       s.back() = s.back() == '0' ? '1' : '0';
       return s;
     }},
};

class UnknownCode : public ::testing::TestWithParam<Unknown> {};

TEST_P(UnknownCode, IsRefusedAndSpendsNoLiveCode) {
  testing::BridgeFixture f;
  std::string live = f.bridge().mint_session_code();
  EXPECT_EQ(trade(f, GetParam().from(live, f.bridge().token())), kRefused);
  // A wrong guess must not use up the code that is waiting for its owner.
  EXPECT_EQ(trade(f, live), (json{{"ok", f.bridge().token()}}));
}

INSTANTIATE_TEST_SUITE_P(Codes, UnknownCode, ::testing::ValuesIn(kUnknown), morvane::testing::CaseName());

TEST(BridgeSession, OnlyTheNewestCodesStayLive) {
  testing::BridgeFixture f;
  // Taken from the default options, so the test follows a changed default as long as the fixture's
  // bridge keeps that default too.
  const std::size_t limit = bridge::BridgeOptions{}.session_code_limit;
  std::vector<std::string> codes;
  // Two codes more than the limit push out exactly the two oldest. Were the limit 4, six would be
  // minted, codes 0 and 1 refused and codes 2 to 5 traded.
  for (std::size_t i = 0; i < limit + 2; ++i) codes.push_back(f.bridge().mint_session_code());
  EXPECT_EQ(trade(f, codes[0]), kRefused);
  EXPECT_EQ(trade(f, codes[1]), kRefused);
  for (std::size_t i = 2; i < codes.size(); ++i)
    EXPECT_EQ(trade(f, codes[i]), (json{{"ok", f.bridge().token()}})) << i;
}

struct Malformed {
  const char* name;
  const char* body;
};

void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

// Unlike a well-formed but unknown code, which gets status 200 with an error text, these bodies
// get 400. CodeTwice needs a check of its own, since the JSON library's plain parse accepts a
// repeated key without complaint.
const Malformed kMalformed[] = {
    {"NoCode", R"({})"},
    {"CodeANumber", R"({"code":5})"},
    {"CodeNull", R"({"code":null})"},
    {"NotAnObject", R"(["code"])"},
    {"NotJson", R"({"code":)"},
    {"CodeTwice", R"({"code":"a","code":"b"})"},
};

class MalformedTrade : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedTrade, IsABadRequestWithItsReason) {
  testing::BridgeFixture f;
  auto res = trade_body(f, GetParam().body);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  auto answer = json::parse(res->body);
  // The && matters: get<std::string>() throws on anything but a string, so the type is tested
  // first.
  EXPECT_TRUE(answer["err"].is_string() && !answer["err"].get<std::string>().empty()) << res->body;
}

INSTANTIATE_TEST_SUITE_P(Bodies, MalformedTrade, ::testing::ValuesIn(kMalformed), morvane::testing::CaseName());

// The gate of every POST holds for the trade: each of these is refused from
// its head, and the code it carried stays live.
struct Gated {
  const char* name;
  std::string host;    // "" = ours; "{port}" is replaced
  std::string origin;  // "" = none
  const char* method;
  const char* type;
  int status;
};

void PrintTo(const Gated& c, std::ostream* os) { *os << c.name; }

// No row sends a token, so 405 and 415 must be reached without one. The rest of each request is in
// order, which leaves a single reason for the refusal.
const Gated kGated[] = {
    {"RebindingHost", "evil.example:{port}", "", "POST", "application/json", 403},
    {"OtherPortHost", "127.0.0.1:1", "", "POST", "application/json", 403},
    {"ForeignOrigin", "", "http://evil.example", "POST", "application/json", 403},
    {"NullOrigin", "", "null", "POST", "application/json", 403},
    {"OtherLoopbackPortOrigin", "", "http://127.0.0.1:1", "POST", "application/json", 403},
    {"Get", "", "", "GET", "", 405},
    {"Put", "", "", "PUT", "application/json", 405},
    {"TextPlain", "", "", "POST", "text/plain", 415},
    {"Form", "", "", "POST", "application/x-www-form-urlencoded", 415},
};

class GatedTrade : public ::testing::TestWithParam<Gated> {};

TEST_P(GatedTrade, IsRefusedBeforeTheCodeIsLookedAt) {
  testing::BridgeFixture f;
  const auto& c = GetParam();
  std::string code = f.bridge().mint_session_code();
  httplib::Headers headers;
  if (!c.host.empty()) headers.emplace("Host", testing::with_port(c.host, f.port()));
  // Sent as written: unlike the Host above, a "{port}" in an Origin would not be replaced here.
  if (!c.origin.empty()) headers.emplace("Origin", c.origin);
  std::string body = json{{"code", code}}.dump();
  auto cli = f.client();
  httplib::Result res{nullptr, httplib::Error::Unknown};
  // Any method other than POST and PUT goes out as GET, which has no body and so does not carry
  // the code.
  if (std::string(c.method) == "POST") {
    res = cli->Post("/session", headers, body, c.type);
  } else if (std::string(c.method) == "PUT") {
    res = cli->Put("/session", headers, body, c.type);
  } else {
    res = cli->Get("/session", headers);
  }
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, c.status);
  EXPECT_EQ(res->body.find(f.bridge().token()), std::string::npos);
  for (const auto& [name, value] : res->headers) EXPECT_FALSE(name.starts_with("Access-Control")) << name;
  EXPECT_EQ(trade(f, code), (json{{"ok", f.bridge().token()}}));
}

INSTANTIATE_TEST_SUITE_P(Requests, GatedTrade, ::testing::ValuesIn(kGated), morvane::testing::CaseName());

// Heads whose body the bridge never reads, sent bare: answered at once.
struct Head {
  const char* name;
  const char* lines;  // after the request line and Host
  int status;
};

void PrintTo(const Head& c, std::ostream* os) { *os << c.name; }

// Every row names the JSON content type, so CompressedBody gets its 415 for the encoding, with a
// length of 100 that is no problem. 1048577 is 1024 * 1024 + 1. "12abc" begins with digits, so a
// parser that stops at the first letter would wrongly take it for 12.
const Head kHeads[] = {
    {"HugeBody", "Content-Type: application/json\r\nContent-Length: 1099511627776\r\n", 413},
    {"JustOverTheLimit", "Content-Type: application/json\r\nContent-Length: 1048577\r\n", 413},
    {"CompressedBody", "Content-Type: application/json\r\nContent-Encoding: gzip\r\nContent-Length: 100\r\n", 415},
    {"LengthNoNumber", "Content-Type: application/json\r\nContent-Length: 12abc\r\n", 400},
};

class TradeHead : public ::testing::TestWithParam<Head> {};

TEST_P(TradeHead, IsRefusedWithoutReadingTheBody) {
  testing::BridgeFixture f;
  std::string code = f.bridge().mint_session_code();
  {
    testing::RawConnection c(f.port());
    // Each header in `lines` brings its own line end, and the last "\r\n" is the empty line that
    // closes the head. No body byte follows, so a bridge that waited for the body would send no
    // status in time.
    ASSERT_TRUE(c.send("POST /session HTTP/1.1\r\nHost: " + f.host() + "\r\n" + GetParam().lines + "\r\n"));
    EXPECT_EQ(c.status_within(10s), GetParam().status) << c.read_for(0ms);
    // The announced body was never read, so the bridge could not tell where a next request begins.
    // The connection has to end.
    EXPECT_TRUE(c.closed_within(10s));
  }
  EXPECT_EQ(trade(f, code), (json{{"ok", f.bridge().token()}}));
}

INSTANTIATE_TEST_SUITE_P(Heads, TradeHead, ::testing::ValuesIn(kHeads), morvane::testing::CaseName());

TEST(BridgeSession, OurOwnPageTradesUnderBothLoopbackNames) {
  testing::BridgeFixture f;
  for (const std::string name : {"127.0.0.1", "localhost"}) {
    std::string host = name + ":" + std::to_string(f.port());
    // Each round needs its own code, because the trade under the first name spends it.
    std::string code = f.bridge().mint_session_code();
    auto res = trade_body(f, json{{"code", code}}.dump(), {{"Host", host}, {"Origin", "http://" + host}},
                          "application/json; charset=utf-8");
    ASSERT_TRUE(res);
    EXPECT_EQ(json::parse(res->body), (json{{"ok", f.bridge().token()}})) << name;
  }
}

// The code stands for the token only at /session: with it as the token, or
// with no token at all, the other endpoints stay shut.
TEST(BridgeSession, ACodeOpensNoOtherEndpoint) {
  testing::BridgeFixture f;
  std::string code = f.bridge().mint_session_code();
  for (const auto& headers : {httplib::Headers{}, httplib::Headers{{std::string(bridge::kTokenHeader), code}}}) {
    for (const char* path : {"/invoke", "/listen", "/unlisten"}) {
      // One body serves all three paths: "cmd" for /invoke, "event" and "id" for the other two. A
      // missing field is thus not what gets them refused.
      auto res = f.client()->Post(path, headers, R"({"cmd":"record","event":"status","id":1})", "application/json");
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, 403) << path;
    }
    auto events = f.client()->Get("/events", headers);
    ASSERT_TRUE(events);
    EXPECT_EQ(events->status, 403);
  }
  EXPECT_EQ(f.ran, 0);
  EXPECT_EQ(f.bridge().open_streams(), 0u);
  // Eight refused requests, four for each set of headers, have left the code unspent.
  EXPECT_EQ(trade(f, code), (json{{"ok", f.bridge().token()}}));
}

// Clients racing with one code: exactly one gets the token.
TEST(BridgeSession, RacingTradesOfOneCodeSucceedOnce) {
  testing::BridgeFixture f;
  constexpr int kClients = 8;
  for (int round = 0; round < 5; ++round) {
    std::string code = f.bridge().mint_session_code();
    std::atomic<int> ok{0}, refused{0};
    // Holds the threads back until all have been created, so that their trades overlap instead of
    // running one after another.
    std::atomic<bool> go{false};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
      clients.emplace_back([&] {
        while (!go) std::this_thread::yield();
        json answer = trade(f, code);
        if (answer.contains("ok")) ++ok;
        if (answer == kRefused) ++refused;
      });
    go = true;
    for (auto& t : clients) t.join();
    EXPECT_EQ(ok, 1) << "round " << round;
    // The other seven must all get the plain refusal. A transport error counts in neither total,
    // so it would fail here.
    EXPECT_EQ(refused, kClients - 1) << "round " << round;
  }
}

// Minting and redeeming from many threads at once keeps every code whole.
TEST(SessionCodes, MintAndRedeemFromManyThreads) {
  bridge::SessionCodes codes(64);
  constexpr int kThreads = 8, kEach = 200;
  std::atomic<int> redeemed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        std::string code = codes.mint();
        if (codes.redeem(code)) ++redeemed;
        // A second redeem must fail even while other threads mint and redeem around it.
        EXPECT_FALSE(codes.redeem(code));
      }
    });
  for (auto& t : threads) t.join();
  // At most 64 live codes and 8 threads each holding one: none was pushed out.
  EXPECT_EQ(redeemed, kThreads * kEach);
  // Redeemed codes are removed, not just marked, so nothing is left to count against the limit.
  EXPECT_EQ(codes.live_count(), 0u);
}

}  // namespace
}  // namespace morvane
