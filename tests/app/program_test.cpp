// The real program started in a private world.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/settings.h"
#include "ozon/extension_id.h"
#include "platform/process.h"
#include "support/program.h"
#include "support/test_world.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

TEST(Program, FirstStartWritesDefaultsRunsAndQuitsOnInterrupt) {
  testing::TestWorld world;
  auto p = platform::start_process(testing::program_path(), {"--autostart"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  Settings expected;
  expected.extra["v2_defaults"] = true;
  EXPECT_EQ(testing::slurp(world.data_dir() + "/settings.json"), settings_file_text(expected));
  // Started with --autostart: no window shown.
  EXPECT_FALSE(testing::wait_for_action(world.platform_dir(), {{"action", "window"}, {"do", "show"}}, 100ms));
  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(10s), 0);
}

TEST(Program, SecondLaunchHandsOverAndTheFirstShowsItsWindow) {
  testing::TestWorld world;
  auto first = platform::start_process(testing::program_path(), {"--autostart"});
  ASSERT_TRUE(first);
  ASSERT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  auto second = platform::run_process(testing::program_path(), {}, "");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->exit_code, 0);
  EXPECT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "window"}, {"do", "show"}}));
  EXPECT_FALSE((*first)->wait_for(50ms).has_value());  // still running
  (*first)->interrupt();
  EXPECT_EQ((*first)->wait_for(10s), 0);
}

TEST(Program, HostModeTouchesNoDataFolder) {
  testing::TestWorld world;
  auto r = platform::run_process(testing::program_path(), {ozon::kExtensionOrigin + "//"}, "");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_FALSE(std::filesystem::exists(world.data_dir()));
}

}  // namespace
}  // namespace morvane
