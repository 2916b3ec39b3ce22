// The running program's bridge as local scripts reach it: the published
// address, tools/bridge for commands and events, and the address withdrawn
// at exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/harness.h"
#include "support/eventually.h"
#include "support/program.h"
#include "support/test_world.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string tool(const char* name) { return std::string(MORVANE_BINARY_DIR) + "/" + name; }

using testing::eventually;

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
  }, 20s));
  auto first = nlohmann::json::parse(testing::slurp(lines).substr(0, testing::slurp(lines).find('\n')));
  EXPECT_EQ(first["payload"]["marketplace"], "wb");

  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(10s), 0);
  EXPECT_FALSE(fs::exists(published));
  EXPECT_TRUE((*listener)->wait_for(10s).has_value());  // its stream ended with the program
}

}  // namespace
}  // namespace morvane
