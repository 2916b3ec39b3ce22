// The real window under a virtual X server: WebKitGTK shows our page from the
// bridge in a window "Морвейн" of 1040 × 700, hidden until shown, hidden again
// (not closed) after a close request.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "platform/env.h"
#include "platform/harness.h"
#include "support/build_tree.h"
#include "support/eventually.h"
#include "support/program.h"
#include "support/test_world.h"
#include "support/virtual_screen.h"
#include "support/wait_limits.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

std::string run(const std::string& program, const std::vector<std::string>& args) {
  auto r = platform::run_process(program, args, "");
  return r && r->exit_code == 0 ? r->out : "";
}

std::string window_info(const std::string& id) { return run("/usr/bin/xwininfo", {"-id", id}); }

using testing::eventually;
using testing::wait_limit;

TEST(Window, ShowsOurPageHiddenUntilShownAndHidesOnClose) {
  if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  testing::TestWorld world;
  auto screen = testing::start_virtual_screen();
  ASSERT_TRUE(screen);
  platform::env_set("DISPLAY", screen->display);
  auto p = platform::start_process(testing::program_path(), {"--autostart"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}, wait_limit(60s)));
  // The web view asked the bridge for our page.
  EXPECT_TRUE(
      testing::wait_for_action(world.platform_dir(), {{"action", "bridge"}, {"do", "page"}}, wait_limit(60s)));

  std::string id;
  ASSERT_TRUE(eventually([&] {
    id = run("/usr/bin/xdotool", {"search", "--name", "^Морвейн$"});
    return !id.empty();
  }, wait_limit(30s), 50ms));
  id = id.substr(0, id.find('\n'));
  std::string info = window_info(id);
  EXPECT_NE(info.find("Width: 1040"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 700"), std::string::npos) << info;
  EXPECT_NE(info.find("IsUnMapped"), std::string::npos) << info;

  auto second = platform::run_process(testing::program_path(), {}, "");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->exit_code, 0);
  EXPECT_TRUE(
      eventually([&] { return window_info(id).find("IsViewable") != std::string::npos; }, wait_limit(30s), 50ms));
  // The window shows the page itself: no address goes to the default browser.
  for (const auto& a : testing::read_actions(world.platform_dir())) EXPECT_NE(a.value("action", ""), "open_in_browser");

  run("/usr/bin/python3", {testing::source_dir() + "/tests/app/x11_close.py", id});
  EXPECT_TRUE(
      eventually([&] { return window_info(id).find("IsUnMapped") != std::string::npos; }, wait_limit(30s), 50ms));
  EXPECT_FALSE((*p)->wait_for(100ms).has_value());  // still running, only hidden

  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(wait_limit(30s)), 0);
  platform::env_unset("DISPLAY");
}

// The processes whose environment holds `mark`: what a program started with
// it in its environment started in turn, at any depth.
std::vector<std::string> marked_processes(const std::string& mark) {
  std::vector<std::string> found;
  const std::string needle = std::string("MORVANE_TEST_MARK=") + mark + '\0';
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "environ", std::ios::binary);
    std::string env{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (env.find(needle) == std::string::npos) continue;
    std::ifstream cmd(entry.path() / "cmdline", std::ios::binary);
    std::string line{std::istreambuf_iterator<char>(cmd), std::istreambuf_iterator<char>()};
    std::replace(line.begin(), line.end(), '\0', ' ');
    found.push_back(pid + " " + line);
  }
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// On a display without a session bus (as under Xvfb), nothing that the
// windowed program started outlives it: not WebKitGTK's processes, nor a
// session or accessibility bus that GLib or WebKitGTK would start.
TEST(Window, NothingItStartedOutlivesIt) {
  if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  testing::TestWorld world;
  auto screen = testing::start_virtual_screen();
  ASSERT_TRUE(screen);
  auto bus = platform::env_nonempty("DBUS_SESSION_BUS_ADDRESS");
  platform::env_unset("DBUS_SESSION_BUS_ADDRESS");
  platform::env_set("DISPLAY", screen->display);
  const std::string mark = std::to_string(std::random_device{}()) + "-" + screen->display;
  platform::env_set("MORVANE_TEST_MARK", mark);
  auto p = platform::start_process(testing::program_path(), {"--autostart"});
  platform::env_unset("MORVANE_TEST_MARK");
  platform::env_unset("DISPLAY");
  if (bus) platform::env_set("DBUS_SESSION_BUS_ADDRESS", *bus);
  ASSERT_TRUE(p);
  ASSERT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}, wait_limit(60s)));
  // The web process loads the page seconds after the program is ready when
  // the machine is loaded (7 to 9 s beside two busy loops on one core in the
  // sanitizer build): every wait is a net scaled like the start's.
  EXPECT_TRUE(
      testing::wait_for_action(world.platform_dir(), {{"action", "bridge"}, {"do", "page"}}, wait_limit(60s)));
  EXPECT_GE(marked_processes(mark).size(), 2u) << "the program and its web processes carry the mark";

  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(wait_limit(30s)), 0);
  std::vector<std::string> left;
  EXPECT_TRUE(eventually([&] { return (left = marked_processes(mark)).empty(); }, wait_limit(30s), 100ms))
      << joined(left);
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
  EXPECT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}, wait_limit(60s)));
  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(wait_limit(30s)), 0);
}

}  // namespace
}  // namespace morvane
