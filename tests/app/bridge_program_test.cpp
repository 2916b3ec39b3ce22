// The running program's bridge as local scripts reach it: the published
// address, tools/bridge for commands and events, the address withdrawn at
// exit, and the one-time codes of the addresses it gives the browser.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "bridge/session_codes.h"
#include "platform/harness.h"
#include "support/build_tree.h"
#include "support/eventually.h"
#include "support/program.h"
#include "support/test_world.h"
#include "support/wait_limits.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string tool(const char* name) { return testing::binary_dir() + "/" + name; }

using testing::eventually;
using testing::wait_limit;

TEST(ProgramBridge, PublishesItsAddressServesToolsAndWithdrawsAtExit) {
  testing::TestWorld world;
  std::string published = world.platform_dir() + "/bridge.json";
  auto p = platform::start_process(testing::program_path(), {"--autostart"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));

  auto address = nlohmann::json::parse(testing::slurp(published));
  EXPECT_TRUE(address["url"].get<std::string>().starts_with("http://127.0.0.1:"));
  EXPECT_EQ(address["token"].get<std::string>().size(), 64u);
  EXPECT_EQ(fs::status(published).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  auto unknown = platform::run_process(tool("bridge"), {"invoke", "no_such_command"}, "");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->exit_code, 1);
  EXPECT_EQ(unknown->out, "");

  // Events reach a listening script: a scan makes the program send "status".
  std::string lines = world.root() + "/events.jsonl";
  auto listener = platform::start_process("/bin/sh", {"-c", "exec \"$0\" listen status > \"$1\"", tool("bridge"), lines});
  ASSERT_TRUE(listener);
  ASSERT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "bridge"}, {"do", "events"}}));
  // The stream opens before the listener's subscription lands and the hook
  // may still be starting, so a scan is typed again until one is heard.
  ASSERT_TRUE(eventually([&] {
    auto scanned = platform::run_process(tool("scanner"), {"1234567890"}, "");
    if (!scanned) return false;
    return eventually([&] { return testing::slurp(lines).find("\"event\":\"status\"") != std::string::npos; },
                      1s);
  }, wait_limit(20s)));
  auto first = nlohmann::json::parse(testing::slurp(lines).substr(0, testing::slurp(lines).find('\n')));
  EXPECT_EQ(first["payload"]["marketplace"], "wb");

  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(wait_limit(10s)), 0);
  EXPECT_FALSE(fs::exists(published));
  EXPECT_TRUE((*listener)->wait_for(wait_limit(10s)).has_value());  // its stream ended with the program
}

// The addresses the program handed to the default browser, in order.
std::vector<std::string> browser_addresses(const testing::TestWorld& world) {
  std::vector<std::string> out;
  for (const auto& a : testing::read_actions(world.platform_dir()))
    if (a.value("action", "") == "open_in_browser") out.push_back(a.value("url", ""));
  return out;
}

// POST /session as the page sends it.
nlohmann::json trade(const std::string& url, const std::string& code) {
  httplib::Client c(url);
  auto res = c.Post("/session", nlohmann::json{{"code", code}}.dump(), "application/json");
  return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
}

// Without a window of its own (no display here) every show of the main
// window hands the default browser the entry page with a fresh one-time code,
// which trades once for the token; the token is never in the address.
TEST(ProgramBridge, WithoutAWindowEachShowOpensTheBrowserWithAFreshCode) {
  testing::TestWorld world;
  auto p = platform::start_process(testing::program_path(), {"--autostart"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  auto address = nlohmann::json::parse(testing::slurp(world.platform_dir() + "/bridge.json"));
  const std::string url = address["url"], token = address["token"];
  EXPECT_TRUE(browser_addresses(world).empty());  // started hidden

  std::vector<std::string> codes;
  for (int launch = 0; launch < 2; ++launch) {
    auto second = platform::run_process(testing::program_path(), {}, "");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->exit_code, 0);
    // Not "==": a launch handed over twice would pass that by between two looks.
    ASSERT_TRUE(eventually([&] { return browser_addresses(world).size() > codes.size(); }, wait_limit(30s), 20ms));
    ASSERT_EQ(browser_addresses(world).size(), codes.size() + 1) << "one launch, one opened page";
    std::string opened = browser_addresses(world).back();
    const std::string prefix = url + "/#code=";
    ASSERT_TRUE(opened.starts_with(prefix)) << opened;
    codes.push_back(opened.substr(prefix.size()));
    EXPECT_EQ(codes.back().size(), 64u);
  }
  EXPECT_NE(codes[0], codes[1]);
  EXPECT_EQ(testing::slurp(world.platform_dir() + "/actions.log").find(token), std::string::npos);

  for (const auto& code : codes) {
    EXPECT_EQ(trade(url, code), (nlohmann::json{{"ok", token}}));
    EXPECT_EQ(trade(url, code), (nlohmann::json{{"err", std::string(bridge::kCodeRefusedText)}}));
  }
  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(wait_limit(10s)), 0);
}

}  // namespace
}  // namespace morvane
