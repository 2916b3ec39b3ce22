// A real browser engine (Debian's Chromium, headless) as the viewer: it loads
// our page through the bridge, and a page of another origin cannot reach the
// commands.
#include <gtest/gtest.h>

#include <filesystem>

#include "bridge/bridge_fixture.h"
#include "platform/harness.h"
#include "support/wait_limits.h"

namespace morvane {
namespace {

// The document after the page's scripts ran. Chromium is a program of the
// machine the tests run on, the Windows build's bridge under wine included.
std::string dump_dom(const testing::TestWorld& world, const std::string& url) {
  auto profile = world.root() + "/chromium-profile";
  std::filesystem::create_directories(profile);
  auto host_profile = platform::host_path(profile);
  if (!host_profile) return "no host path for " + profile;
  auto r = platform::run_host_program("/usr/bin/chromium",
                                      {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                       "--disable-background-networking", "--disable-component-update",
                                       "--disable-sync", "--user-data-dir=" + *host_profile,
                                       "--virtual-time-budget=5000", "--dump-dom", url},
                                      testing::wait_limit(std::chrono::seconds(60)));
  return r ? r->out : "chromium did not run: " + r.error().text();
}

TEST(Browser, LoadsThePageThroughTheBridgeAndRunsItsModuleScript) {
  testing::TestWorld world;
  testing::BridgeFixture f;
  std::string dom = dump_dom(world, f.bridge().page_url());
  EXPECT_NE(dom.find("fixture page"), std::string::npos) << dom;
}

TEST(Browser, APageOfAnotherOriginCannotInvokeCommands) {
  testing::TestWorld world;
  testing::BridgeFixture f;
  // Even a page that knew the token: the browser's CORS check and our Origin
  // check both stand in the way.
  std::string page = R"(<!doctype html><body>waiting<script>
const bridge = ")" + f.bridge().origin() + R"(";
const body = JSON.stringify({cmd: "record", args: {n: 1}});
fetch(bridge + "/invoke", {method: "POST", headers: {"Content-Type": "application/json",
      "X-Morvane-Token": ")" + f.bridge().token() + R"("}, body})
  .then(r => r.text()).then(t => { document.body.textContent = "answered:" + t; },
                            e => { document.body.textContent = "refused:" + e.name; });
fetch(bridge + "/invoke", {method: "POST", mode: "no-cors", headers: {"Content-Type": "text/plain"}, body});
</script></body>)";
  httplib::Server other;
  other.Get("/", [&](const httplib::Request&, httplib::Response& res) { res.set_content(page, "text/html"); });
  int port = other.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { other.listen_after_bind(); });
  while (!other.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::string dom = dump_dom(world, "http://127.0.0.1:" + std::to_string(port) + "/");
  other.stop();
  serving.join();
  EXPECT_NE(dom.find("refused:TypeError"), std::string::npos) << dom;
  EXPECT_EQ(f.ran, 0);
}

}  // namespace
}  // namespace morvane
