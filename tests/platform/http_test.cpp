// The HTTP client of the chosen backend against a real HTTPS server on
// loopback (fixtures/https_loopback, started by the CTest case Http.Loopback
// around this binary; under wine for the Windows build): the trust anchor,
// the system's verification, redirects, host names, pieces of a body,
// handlers that stop, the deadline and the time-out, and the stage and the
// server of every kind of failure, which are the same on every backend.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/http.h"
#include "support/case_name.h"

namespace morvane::platform {

// The names are indexed by the enumerator's number, so they must follow the order in which
// HttpStage declares its stages, with one entry for each. A stage put in the middle would shift
// every later name, and one past the end would read outside the array. The function stands outside
// the unnamed namespace because argument-dependent lookup from gtest would not find it there for a
// type of morvane::platform.
void PrintTo(HttpStage stage, std::ostream* os) {
  constexpr const char* kNames[] = {"request", "address", "connect", "tls",  "response",
                                    "timeout", "deadline", "size",   "status", "stopped"};
  *os << kNames[static_cast<int>(stage)];
}

namespace {

using namespace std::chrono_literals;

// What a failure assertion prints: the stage and the server.
std::string told(const HttpError& e) { return ::testing::PrintToString(e.stage) + " at " + e.host; }

// What one get() saw. The head and the pieces may be filled although the result is a failure, as
// when a handler stops or a body passes its limit; an empty head means on_head never ran. The
// pieces are kept apart so that a test can count them.
struct Fetched {
  std::expected<void, HttpError> result;
  std::optional<HttpHead> head;
  std::vector<std::string> chunks;
  std::string body() const {
    std::string all;
    for (const auto& c : chunks) all += c;
    return all;
  }
};

class HttpLoopback : public ::testing::Test {
 protected:
  // An unset variable and an empty one both end as "", and one of the four missing skips the test
  // before its body runs. The second CA is not among them: the test that uses it checks it itself.
  void SetUp() override {
    port_ = env_nonempty("MORVANE_TEST_HTTPS_PORT").value_or("");
    other_port_ = env_nonempty("MORVANE_TEST_HTTPS_OTHER_PORT").value_or("");
    closed_port_ = env_nonempty("MORVANE_TEST_HTTPS_CLOSED_PORT").value_or("");
    ca_ = env_nonempty("MORVANE_TEST_HTTPS_CA").value_or("");
    if (port_.empty() || other_port_.empty() || closed_port_.empty() || ca_.empty())
      GTEST_SKIP() << "needs the server of fixtures/https_loopback/with_server (CTest runs it as Http.Loopback)";
  }

  std::string url(const std::string& path) const { return "https://localhost:" + port_ + path; }

  // A GET whose handlers keep what arrives; `stop_after` pieces end it.
  Fetched get(const std::string& text, HttpRequest request, std::size_t stop_after = SIZE_MAX) {
    // The result starts as a failure, so an address that does not parse comes back as a failed
    // fetch and not as a success without a head.
    Fetched f{std::unexpected(HttpError{}), std::nullopt, {}};
    auto parsed = parse_url(text);
    EXPECT_TRUE(parsed) << parsed.error();
    if (!parsed) return f;
    HttpHandlers handlers;
    handlers.on_head = [&](const HttpHead& head) {
      f.head = head;
      return true;
    };
    handlers.on_chunk = [&](std::string_view chunk) {
      f.chunks.emplace_back(chunk);
      // The piece just kept is already counted: with stop_after 1 the first piece gives 1 < 1, so
      // the handler returns false after keeping it. The default SIZE_MAX never stops a body.
      return f.chunks.size() < stop_after;
    };
    f.result = http_get(*parsed, request, handlers);
    return f;
  }
  // The request the tests start from; each changes its own copy. The 60 s time-out lies far beyond
  // the 1500 ms limits used below, so it does not end a stalled request before the limit under
  // test.
  HttpRequest trusting() const {
    HttpRequest r;
    r.trust_anchor = ca_;
    r.timeout = 60s;
    return r;
  }

  std::string port_, other_port_, closed_port_, ca_;
};

TEST_F(HttpLoopback, WithTheTrustAnchorTheBodyArrives) {
  auto f = get(url("/hello"), trusting());
  ASSERT_TRUE(f.result) << told(f.result.error());
  ASSERT_TRUE(f.head);
  EXPECT_EQ(f.head->status, 200);
  EXPECT_EQ(f.head->content_length, 5u);
  EXPECT_EQ(f.body(), "hello");
}

TEST_F(HttpLoopback, WithoutItTheSystemsRootsRefuseTheServer) {
  HttpRequest r = trusting();
  r.trust_anchor = "";
  auto f = get(url("/hello"), r);
  ASSERT_FALSE(f.result);
  EXPECT_EQ(f.result.error().stage, HttpStage::tls) << told(f.result.error());
  // The handshake fails before any response is read, so the head handler must not have run.
  EXPECT_FALSE(f.head);
}

TEST_F(HttpLoopback, AnotherCaAsTheAnchorRefusesTheServer) {
  HttpRequest r = trusting();
  r.trust_anchor = env_nonempty("MORVANE_TEST_HTTPS_OTHER_CA").value_or("");
  // Without this check a missing second CA would leave the anchor empty, and the test would repeat
  // the one above and pass with the same stage, tls.
  ASSERT_FALSE(r.trust_anchor.empty());
  auto f = get(url("/hello"), r);
  ASSERT_FALSE(f.result);
  EXPECT_EQ(f.result.error().stage, HttpStage::tls) << told(f.result.error());
  EXPECT_FALSE(f.head);
}

TEST_F(HttpLoopback, ATextWithoutACertificateIsNoAnchor) {
  HttpRequest r = trusting();
  r.trust_anchor = "not a certificate";
  auto f = get(url("/hello"), r);
  ASSERT_FALSE(f.result);
  // An anchor that cannot be read is a fault of the request, unlike a readable one that does not
  // match, which fails at tls. The host is still filled in.
  EXPECT_EQ(f.result.error().stage, HttpStage::request) << told(f.result.error());
  EXPECT_EQ(f.result.error().host, "localhost");
  EXPECT_FALSE(f.head);
}

// The anchor is the one that lets the first test through; the server on this port has a
// certificate of another name, so the host name has to be checked as well as the chain.
TEST_F(HttpLoopback, AWrongHostNameIsRefusedEvenWithTheAnchor) {
  auto f = get("https://localhost:" + other_port_ + "/hello", trusting());
  ASSERT_FALSE(f.result);
  EXPECT_EQ(f.result.error().stage, HttpStage::tls) << told(f.result.error());
  EXPECT_FALSE(f.head);
}

// Without success_only a 302 counts as a completed request: the redirect is not followed, and its
// own body reaches the handler. The StatusRedirect case below is the same answer with success_only
// set.
TEST_F(HttpLoopback, ARedirectComesBackAsItsStatus) {
  auto f = get(url("/redirect"), trusting());
  ASSERT_TRUE(f.result) << told(f.result.error());
  ASSERT_TRUE(f.head);
  EXPECT_EQ(f.head->status, 302);
  EXPECT_EQ(f.body(), "moved");
}

TEST_F(HttpLoopback, TheTargetAndTheHeadersGoOutAsGiven) {
  HttpRequest r = trusting();
  r.headers = {{"X-App-Name", "morvane"}, {"Accept", "application/json"}};
  // The target mixes escapes with bare braces to catch a client that tidies it: decoding %2F would
  // add a path segment, and encoding {{v}} would change the query. Both must reach the server byte
  // for byte.
  auto f = get(url("/echo/%7Bx%7D/a%2Fb?q={{v}}&r=%2B"), r);
  ASSERT_TRUE(f.result) << told(f.result.error());
  auto echo = nlohmann::json::parse(f.body());
  EXPECT_EQ(echo["target"], "/echo/%7Bx%7D/a%2Fb?q={{v}}&r=%2B");
  EXPECT_EQ(echo["headers"]["x-app-name"], "morvane");
  EXPECT_EQ(echo["headers"]["accept"], "application/json");
  EXPECT_EQ(echo["headers"]["host"], "localhost:" + port_);
  // A client that offered compression by itself could be sent an encoded body, so the header must
  // be absent unless the caller gives it.
  EXPECT_FALSE(echo["headers"].contains("accept-encoding")) << echo.dump();
}

TEST_F(HttpLoopback, ABodyComesInPiecesAndAHandlerStopsIt) {
  auto whole = get(url("/pieces"), trusting());
  ASSERT_TRUE(whole.result) << told(whole.result.error());
  EXPECT_EQ(whole.head->content_length, 3000u);
  EXPECT_EQ(whole.body(), std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c'));
  EXPECT_GE(whole.chunks.size(), 2u);  // the pieces are 300 ms apart

  // The handler refuses the first piece, so the fetch ends as stopped and no later piece may be
  // handed over.
  auto stopped = get(url("/pieces"), trusting(), 1);
  ASSERT_FALSE(stopped.result);
  EXPECT_EQ(stopped.result.error().stage, HttpStage::stopped);
  EXPECT_EQ(stopped.chunks.size(), 1u);
}

// This calls http_get directly because the head handler in get() always goes on. The chunk
// handler's assignment both records the call and returns true.
TEST_F(HttpLoopback, AHeadHandlerStopsBeforeTheBody) {
  auto parsed = parse_url(url("/hello"));
  ASSERT_TRUE(parsed);
  bool body_seen = false;
  HttpHandlers handlers;
  handlers.on_head = [](const HttpHead&) { return false; };
  handlers.on_chunk = [&](std::string_view) { return body_seen = true; };
  auto r = http_get(*parsed, trusting(), handlers);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, HttpStage::stopped);
  EXPECT_FALSE(body_seen);
}

// The server holds its answer until the client goes: a result other than
// the deadline's would mean the request waited for it.
TEST_F(HttpLoopback, TheDeadlineEndsAStalledHeadAndAStalledBody) {
  for (const char* path : {"/stall", "/slow-body"}) {
    SCOPED_TRACE(path);
    HttpRequest r = trusting();
    // The deadline is a point on the monotonic clock, so it is set anew for each path; one set
    // before the loop would have passed by the second round. The time-out stays at 60 s, which
    // leaves the deadline to fire first.
    r.deadline = mono_now() + 1500ms;
    auto f = get(url(path), r);
    ASSERT_FALSE(f.result);
    EXPECT_EQ(f.result.error().stage, HttpStage::deadline) << told(f.result.error());
    EXPECT_TRUE(f.chunks.empty());
  }
}

TEST_F(HttpLoopback, TheTimeOutEndsAStalledRequestAsATimeOutNotTheDeadline) {
  HttpRequest r = trusting();
  // The reverse of the test above: the time-out is a duration and now the shorter of the two, so
  // the stage must name it and not the deadline 60 s away.
  r.timeout = 1500ms;
  r.deadline = mono_now() + 60s;
  auto f = get(url("/stall"), r);
  ASSERT_FALSE(f.result);
  EXPECT_EQ(f.result.error().stage, HttpStage::timeout) << told(f.result.error());
}

TEST_F(HttpLoopback, APassedDeadlineSendsNothing) {
  HttpRequest r = trusting();
  r.deadline = mono_now() - 1ms;
  auto f = get(url("/hello"), r);
  ASSERT_FALSE(f.result);
  EXPECT_EQ(f.result.error().stage, HttpStage::deadline);
  EXPECT_FALSE(f.head);
}

// One case per kind of failure: the stage and the server must be the same
// whichever client the backend uses, so that a caller's words follow the
// stage and never a library's text.
struct StageCase {
  std::string name;
  std::string server;  // "localhost", "other" (a certificate of another name), "closed" (nothing listens), "nowhere"
  std::string path;
  HttpStage stage;
  std::string host;  // the server the failure names
  bool anchored = true;
  std::chrono::milliseconds timeout = 60s;
  // Left empty, no limit is put on the body.
  std::optional<std::uint64_t> body_limit{};
  // Turns a status such as 404 or 302 into a failure.
  bool success_only = false;
  int status = 0;          // HttpStage::status
  // Stays false where the failure comes before the handler is called, which includes a refused
  // status and a declared length over the limit.
  bool head_seen = false;  // on_head was called
};

void PrintTo(const StageCase& c, std::ostream* os) { *os << c.name; }

// Adds only the parameter interface to the fixture. TestWithParam would bring in a second
// ::testing::Test base, and SetUp's skip and get() are wanted from HttpLoopback.
class HttpLoopbackStage : public HttpLoopback, public ::testing::WithParamInterface<StageCase> {
 protected:
  // A server name not listed here falls through to the main server. The closed port is reached by
  // its numeric address, so no name lookup comes into it, and .invalid is a top-level domain
  // reserved never to resolve.
  std::string url_of(const StageCase& c) const {
    if (c.server == "other") return "https://localhost:" + other_port_ + c.path;
    if (c.server == "closed") return "https://127.0.0.1:" + closed_port_ + c.path;
    if (c.server == "nowhere") return "https://name.invalid" + c.path;
    return url(c.path);
  }
};

TEST_P(HttpLoopbackStage, AFailureHasItsStageAndItsServer) {
  const StageCase& c = GetParam();
  HttpRequest r = trusting();
  if (!c.anchored) r.trust_anchor = "";
  r.timeout = c.timeout;
  r.body_limit = c.body_limit;
  r.success_only = c.success_only;
  auto f = get(url_of(c), r);
  ASSERT_FALSE(f.result);
  EXPECT_EQ(f.result.error().stage, c.stage) << told(f.result.error());
  EXPECT_EQ(f.result.error().host, c.host) << told(f.result.error());
  EXPECT_EQ(f.result.error().status, c.status);
  EXPECT_EQ(f.head.has_value(), c.head_seen);
  // The limit also binds what the handler is given: with 1500, the pieces received before the
  // failure may not add up to more than 1500 bytes.
  if (c.body_limit) {
    EXPECT_LE(f.body().size(), *c.body_limit);
  }
}

// The two size cases fail at different moments. /pieces declares 3000 bytes, one over its limit of
// 2999, so it is refused from the head alone and on_head is not called. /chunked declares no
// length, so the head is delivered first and the failure comes once the body passes 1500 bytes.
INSTANTIATE_TEST_SUITE_P(
    Http, HttpLoopbackStage,
    ::testing::Values(
        StageCase{.name = "NameThatDoesNotResolve", .server = "nowhere", .path = "/hello",
                  .stage = HttpStage::address, .host = "name.invalid"},
        StageCase{.name = "RefusedConnection", .server = "closed", .path = "/hello", .stage = HttpStage::connect,
                  .host = "127.0.0.1"},
        StageCase{.name = "CertificateOfAnUnknownCa", .server = "localhost", .path = "/hello",
                  .stage = HttpStage::tls, .host = "localhost",
                  .anchored = false},
        StageCase{.name = "CertificateOfAnotherName", .server = "other", .path = "/hello", .stage = HttpStage::tls,
                  .host = "localhost"},
        StageCase{.name = "TimeOut", .server = "localhost", .path = "/stall", .stage = HttpStage::timeout,
                  .host = "localhost", .timeout = 1500ms},
        StageCase{.name = "DeclaredLengthOverTheLimit", .server = "localhost", .path = "/pieces",
                  .stage = HttpStage::size, .host = "localhost",
                  .body_limit = 2999},
        StageCase{.name = "UndeclaredBodyOverTheLimit", .server = "localhost", .path = "/chunked",
                  .stage = HttpStage::size, .host = "localhost",
                  .body_limit = 1500, .head_seen = true},
        StageCase{.name = "StatusNotFound", .server = "localhost", .path = "/missing", .stage = HttpStage::status,
                  .host = "localhost", .success_only = true, .status = 404},
        StageCase{.name = "StatusRedirect", .server = "localhost", .path = "/redirect", .stage = HttpStage::status,
                  .host = "localhost", .success_only = true, .status = 302}),
    morvane::testing::CaseName());

// A plain TEST, so it runs without the loopback server. parse_url accepts the http scheme and
// http_get refuses it; had it tried port 1 first, the stage would tell of the connection instead
// of the request.
TEST(Http, AnAddressThatIsNotHttpsIsRefusedBeforeConnecting) {
  auto parsed = parse_url("http://localhost:1/hello");
  ASSERT_TRUE(parsed);
  auto r = http_get(*parsed, HttpRequest{}, HttpHandlers{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, HttpStage::request);
  EXPECT_EQ(r.error().host, "localhost");
}

}  // namespace
}  // namespace morvane::platform
