// The HTTP client of the chosen backend against a real HTTPS server on
// loopback (fixtures/https_loopback, started by the CTest case Http.Loopback
// around this binary; under wine for the Windows build): the trust anchor,
// the system's verification, redirects, host names, pieces of a body,
// handlers that stop, the deadline and the time-out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/http.h"

#ifdef _WIN32
#include "platform/win32/wine.h"
#endif

namespace morvane::platform {
namespace {

using namespace std::chrono_literals;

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
  void SetUp() override {
    port_ = env_nonempty("MORVANE_TEST_HTTPS_PORT").value_or("");
    other_port_ = env_nonempty("MORVANE_TEST_HTTPS_OTHER_PORT").value_or("");
    ca_ = env_nonempty("MORVANE_TEST_HTTPS_CA").value_or("");
    if (port_.empty() || other_port_.empty() || ca_.empty())
      GTEST_SKIP() << "needs the server of fixtures/https_loopback/with_server (CTest runs it as Http.Loopback)";
  }

  std::string url(const std::string& path) const { return "https://localhost:" + port_ + path; }

  // A GET whose handlers keep what arrives; `stop_after` pieces end it.
  Fetched get(const std::string& text, HttpRequest request, std::size_t stop_after = SIZE_MAX) {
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
      return f.chunks.size() < stop_after;
    };
    f.result = http_get(*parsed, request, handlers);
    return f;
  }
  HttpRequest trusting() const {
    HttpRequest r;
    r.trust_anchor = ca_;
    r.timeout = 60s;
    return r;
  }

  std::string port_, other_port_, ca_;
};

TEST_F(HttpLoopback, WithTheTrustAnchorTheBodyArrives) {
  auto f = get(url("/hello"), trusting());
  ASSERT_TRUE(f.result) << f.result.error().message;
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
  EXPECT_EQ(f.result.error().kind, HttpError::Kind::transport);
  EXPECT_FALSE(f.result.error().message.empty());
  EXPECT_FALSE(f.head);
#ifdef _WIN32
  EXPECT_TRUE(f.result.error().message.starts_with("Не удалось соединиться с сервером localhost"))
      << f.result.error().message;
  // Windows documents ERROR_WINHTTP_SECURE_FAILURE for a chain it does not
  // trust; wine answers ERROR_WINHTTP_SECURE_CHANNEL_ERROR (12157) instead.
  if (!win32::running_under_wine()) {
    EXPECT_NE(f.result.error().message.find("(os error 12175)"), std::string::npos) << f.result.error().message;
  }
#endif
}

TEST_F(HttpLoopback, AnotherCaAsTheAnchorRefusesTheServer) {
  HttpRequest r = trusting();
  r.trust_anchor = env_nonempty("MORVANE_TEST_HTTPS_OTHER_CA").value_or("");
  ASSERT_FALSE(r.trust_anchor.empty());
  auto f = get(url("/hello"), r);
  ASSERT_FALSE(f.result);
  EXPECT_EQ(f.result.error().kind, HttpError::Kind::transport);
  EXPECT_FALSE(f.head);
}

TEST_F(HttpLoopback, ATextWithoutACertificateIsNoAnchor) {
  HttpRequest r = trusting();
  r.trust_anchor = "not a certificate";
  auto f = get(url("/hello"), r);
  ASSERT_FALSE(f.result);
  EXPECT_EQ(f.result.error().kind, HttpError::Kind::transport);
  EXPECT_FALSE(f.result.error().message.empty());
  EXPECT_FALSE(f.head);
}

TEST_F(HttpLoopback, AWrongHostNameIsRefusedEvenWithTheAnchor) {
  auto f = get("https://localhost:" + other_port_ + "/hello", trusting());
  ASSERT_FALSE(f.result);
  EXPECT_EQ(f.result.error().kind, HttpError::Kind::transport);
  EXPECT_FALSE(f.result.error().message.empty());
  EXPECT_FALSE(f.head);
}

TEST_F(HttpLoopback, ARedirectComesBackAsItsStatus) {
  auto f = get(url("/redirect"), trusting());
  ASSERT_TRUE(f.result) << f.result.error().message;
  ASSERT_TRUE(f.head);
  EXPECT_EQ(f.head->status, 302);
  EXPECT_EQ(f.body(), "moved");
}

TEST_F(HttpLoopback, TheTargetAndTheHeadersGoOutAsGiven) {
  HttpRequest r = trusting();
  r.headers = {{"X-App-Name", "morvane"}, {"Accept", "application/json"}};
  auto f = get(url("/echo/%7Bx%7D/a%2Fb?q={{v}}&r=%2B"), r);
  ASSERT_TRUE(f.result) << f.result.error().message;
  auto echo = nlohmann::json::parse(f.body());
  EXPECT_EQ(echo["target"], "/echo/%7Bx%7D/a%2Fb?q={{v}}&r=%2B");
  EXPECT_EQ(echo["headers"]["x-app-name"], "morvane");
  EXPECT_EQ(echo["headers"]["accept"], "application/json");
  EXPECT_EQ(echo["headers"]["host"], "localhost:" + port_);
  EXPECT_FALSE(echo["headers"].contains("accept-encoding")) << echo.dump();
}

TEST_F(HttpLoopback, ABodyComesInPiecesAndAHandlerStopsIt) {
  auto whole = get(url("/pieces"), trusting());
  ASSERT_TRUE(whole.result) << whole.result.error().message;
  EXPECT_EQ(whole.head->content_length, 3000u);
  EXPECT_EQ(whole.body(), std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c'));
  EXPECT_GE(whole.chunks.size(), 2u);  // the pieces are 300 ms apart

  auto stopped = get(url("/pieces"), trusting(), 1);
  ASSERT_FALSE(stopped.result);
  EXPECT_EQ(stopped.result.error().kind, HttpError::Kind::stopped);
  EXPECT_EQ(stopped.chunks.size(), 1u);
}

TEST_F(HttpLoopback, AHeadHandlerStopsBeforeTheBody) {
  auto parsed = parse_url(url("/hello"));
  ASSERT_TRUE(parsed);
  bool body_seen = false;
  HttpHandlers handlers;
  handlers.on_head = [](const HttpHead&) { return false; };
  handlers.on_chunk = [&](std::string_view) { return body_seen = true; };
  auto r = http_get(*parsed, trusting(), handlers);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, HttpError::Kind::stopped);
  EXPECT_FALSE(body_seen);
}

// The server waits 5 s: a result other than the deadline's would mean the
// request waited for it.
TEST_F(HttpLoopback, TheDeadlineEndsAStalledHeadAndAStalledBody) {
  for (const char* path : {"/stall", "/slow-body"}) {
    SCOPED_TRACE(path);
    HttpRequest r = trusting();
    r.deadline = mono_now() + 1500ms;
    auto f = get(url(path), r);
    ASSERT_FALSE(f.result);
    EXPECT_EQ(f.result.error().kind, HttpError::Kind::deadline) << f.result.error().message;
    EXPECT_TRUE(f.chunks.empty());
  }
}

TEST_F(HttpLoopback, TheTimeOutEndsAStalledRequestAsATransportFailure) {
  HttpRequest r = trusting();
  r.timeout = 1500ms;
  r.deadline = mono_now() + 60s;
  auto f = get(url("/stall"), r);
  ASSERT_FALSE(f.result);
  EXPECT_EQ(f.result.error().kind, HttpError::Kind::transport);
  EXPECT_FALSE(f.result.error().message.empty());
}

TEST_F(HttpLoopback, APassedDeadlineSendsNothing) {
  HttpRequest r = trusting();
  r.deadline = mono_now() - 1ms;
  auto f = get(url("/hello"), r);
  ASSERT_FALSE(f.result);
  EXPECT_EQ(f.result.error().kind, HttpError::Kind::deadline);
  EXPECT_FALSE(f.head);
}

TEST(Http, AnAddressThatIsNotHttpsIsRefusedBeforeConnecting) {
  auto parsed = parse_url("http://localhost:1/hello");
  ASSERT_TRUE(parsed);
  auto r = http_get(*parsed, HttpRequest{}, HttpHandlers{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, HttpError::Kind::transport);
  EXPECT_EQ(r.error().message, kHttpsOnly);
}

}  // namespace
}  // namespace morvane::platform
