// The real window under a virtual X server: WebKitGTK shows our page from the
// bridge in a window "Морвейн" of 1040 × 700, hidden until shown, hidden again
// (not closed) after a close request.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include "platform/env.h"
#include "platform/harness.h"
#include "support/eventually.h"
#include "support/program.h"
#include "support/test_world.h"
#include "support/virtual_screen.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

std::string run(const std::string& program, const std::vector<std::string>& args) {
  auto r = platform::run_process(program, args, "");
  return r && r->exit_code == 0 ? r->out : "";
}

std::string window_info(const std::string& id) { return run("/usr/bin/xwininfo", {"-id", id}); }

using testing::eventually;

TEST(Window, ShowsOurPageHiddenUntilShownAndHidesOnClose) {
  if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  testing::TestWorld world;
  auto screen = testing::start_virtual_screen();
  ASSERT_TRUE(screen);
  platform::env_set("DISPLAY", screen->display);
  auto p = platform::start_process(testing::program_path(), {"--autostart"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  // The web view asked the bridge for our page.
  EXPECT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "bridge"}, {"do", "page"}}, 30s));

  std::string id;
  ASSERT_TRUE(eventually([&] {
    id = run("/usr/bin/xdotool", {"search", "--name", "^Морвейн$"});
    return !id.empty();
  }, 15s, 50ms));
  id = id.substr(0, id.find('\n'));
  std::string info = window_info(id);
  EXPECT_NE(info.find("Width: 1040"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 700"), std::string::npos) << info;
  EXPECT_NE(info.find("IsUnMapped"), std::string::npos) << info;

  auto second = platform::run_process(testing::program_path(), {}, "");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->exit_code, 0);
  EXPECT_TRUE(eventually([&] { return window_info(id).find("IsViewable") != std::string::npos; }, 15s, 50ms));

  run("/usr/bin/python3", {std::string(MORVANE_SOURCE_DIR) + "/tests/app/x11_close.py", id});
  EXPECT_TRUE(eventually([&] { return window_info(id).find("IsUnMapped") != std::string::npos; }, 15s, 50ms));
  EXPECT_FALSE((*p)->wait_for(100ms).has_value());  // still running, only hidden

  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(15s), 0);
  platform::env_unset("DISPLAY");
}

// A display that cannot be opened: the desktop module loads, GTK refuses the
// display, and the program serves headless instead of failing to start.
TEST(Window, UnreachableDisplayLeavesTheProgramHeadless) {
  testing::TestWorld world;
  std::string display;
  for (int n = 999; n > 900 && display.empty(); --n)
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) display = ":" + std::to_string(n);
  ASSERT_FALSE(display.empty());
  platform::env_set("DISPLAY", display);
  auto p = platform::start_process(testing::program_path(), {"--autostart"});
  platform::env_unset("DISPLAY");
  ASSERT_TRUE(p);
  EXPECT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(15s), 0);
}

}  // namespace
}  // namespace morvane
