// What WinHTTP itself says of a failure, kept beside the stage for a log,
// against the HTTPS server on loopback (fixtures/https_loopback, run around
// this binary by the CTest case Http.Loopback).
#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "platform/http.h"
#include "platform/win32/harness/wine.h"

namespace morvane::platform {
namespace {

TEST(HttpLoopbackWinHttp, AnUntrustedChainKeepsWinHttpsCode) {
  const std::string port = env_nonempty("MORVANE_TEST_HTTPS_PORT").value_or("");
  if (port.empty()) GTEST_SKIP() << "needs the server of fixtures/https_loopback/with_server";
  auto url = parse_url("https://localhost:" + port + "/hello");
  ASSERT_TRUE(url) << url.error();
  HttpRequest request;
  request.timeout = std::chrono::seconds(60);
  auto r = http_get(*url, request, HttpHandlers{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, HttpStage::tls);
  // Windows documents ERROR_WINHTTP_SECURE_FAILURE for a chain it does not
  // trust; wine answers ERROR_WINHTTP_SECURE_CHANNEL_ERROR for every failed
  // handshake.
  const char* code = win32::running_under_wine() ? "os error 12157" : "os error 12175";
  EXPECT_NE(r.error().library.find(code), std::string::npos) << r.error().library;
}

}  // namespace
}  // namespace morvane::platform
