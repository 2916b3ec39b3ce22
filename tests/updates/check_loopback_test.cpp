// One update check through the real HTTP client against a real HTTPS server
// outside the process (fixtures/https_loopback, started by the CTest case
// Http.UpdateCheck; under wine for the Windows build): it succeeds only with
// the server's CA as the trust anchor, and fails with the check's own texts
// without it, after a redirect, when the server stalls and when its name does
// not resolve; the texts are the same whichever HTTP client the build has.
#include <gtest/gtest.h>

#include "core/core.h"
#include "platform/env.h"
#include "platform/harness.h"
#include "support/case_name.h"
#include "support/wait_limits.h"
#include "updates/updater.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPrefix = "Не удалось проверить обновление: ";

struct LoopbackCase {
  std::string name;
  std::string path;   // on the "localhost" listener, on the other-name one after "other:", or a whole endpoint
  bool trusted;       // the server's CA as the trust anchor
  std::string error;  // "" for success (the server answers 204), else the error or its start when it ends in "..."
};

void PrintTo(const LoopbackCase& c, std::ostream* os) { *os << c.name; }

class HttpLoopbackCheck : public ::testing::TestWithParam<LoopbackCase> {
 protected:
  void SetUp() override {
    platform::env_unset("MORVANE_UPDATE_URL");
    port_ = platform::env_nonempty("MORVANE_TEST_HTTPS_PORT").value_or("");
    other_port_ = platform::env_nonempty("MORVANE_TEST_HTTPS_OTHER_PORT").value_or("");
    ca_ = platform::env_nonempty("MORVANE_TEST_HTTPS_CA").value_or("");
    if (port_.empty() || other_port_.empty() || ca_.empty())
      GTEST_SKIP() << "needs the server of fixtures/https_loopback/with_server (CTest runs it as Http.UpdateCheck)";
  }
  std::string port_, other_port_, ca_;
};

TEST_P(HttpLoopbackCheck, SucceedsOnlyThroughTheAnchor) {
  const LoopbackCase& c = GetParam();
  UpdaterConfig config;
  const bool other = c.path.starts_with("other:");
  config.endpoint = "https://localhost:" + (other ? other_port_ : port_) + (other ? c.path.substr(6) : c.path);
  if (c.path.starts_with("https://")) config.endpoint = c.path;
  config.public_key = "unused: nothing is downloaded";
  config.update_host = "localhost";
  config.trust_anchor = c.trusted ? ca_ : "";
  // The stall case ends by its deadline (the server answers only once the
  // client has gone); every other case
  // gets what a handshake needs on a loaded machine under wine, and the name
  // that does not resolve what the system resolver takes when it asks its
  // server twice (5 s a try).
  config.check_deadline = c.path == "/stall" ? 2500ms : testing::wait_limit(30s);
  auto core = make_core(CoreInit{});
  auto updater = std::make_shared<Updater>(config);
  auto r = updater->check_for_update(core);
  if (c.error.empty()) {
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(*r);
  } else if (c.error.ends_with("...")) {
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(c.error.substr(0, c.error.size() - 3))) << r.error();
  } else {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_FALSE(updater->offered_version());
  EXPECT_FALSE(updater->download_running());
}

// A failed handshake reads the same whichever client made it.
const std::string kRefused = std::string(kPrefix) + "Защищённое соединение с сервером localhost не установлено";

INSTANTIATE_TEST_SUITE_P(
    Check, HttpLoopbackCheck,
    ::testing::Values(
        LoopbackCase{"WithTheAnchor", "/api/morvane/update?current={{current_version}}&target={{target}}", true, ""},
        LoopbackCase{"SystemRoots", "/api/morvane/update?current={{current_version}}", false, kRefused},
        LoopbackCase{"OtherName", "other:/api/morvane/update", true, kRefused},
        LoopbackCase{"Redirect", "/api/redirect", true,
                     std::string(kPrefix) + "Could not fetch a valid release JSON from the remote"},
        LoopbackCase{"Stall", "/stall", true, "Сервер обновлений не ответил вовремя"},
        LoopbackCase{"NameThatDoesNotResolve", "https://name.invalid/api/morvane/update", true,
                     std::string(kPrefix) + "Сервер name.invalid не найден"}),
    morvane::testing::CaseName());

}  // namespace
}  // namespace morvane
