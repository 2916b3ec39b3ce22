// The start-up step brings the Run value in line with the setting.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/autostart.h"
#include "core/settings.h"
#include "platform/sim/registry_sim.h"
#include "platform/harness.h"
#include "support/program.h"
#include "support/test_world.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace sim = platform::sim;

// Gives a null JSON value when the key is absent, so a comparison with the expected values fails
// cleanly.
json run_key() {
  const json keys = sim::registry_read_world()["keys"];
  return keys.contains(kRunKey) ? keys[kRunKey] : json();
}

// Runs the real program until it reports that it is ready, then interrupts it and waits for a
// clean exit, so the registry is read only after the process has ended. A failed ASSERT leaves
// this helper only; the calling test goes on.
void run_until_ready(const testing::TestWorld& world) {
  auto p = platform::start_process(testing::program_path(), {"--autostart"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(testing::wait_limit(10s)), 0);
}

TEST(AutostartAtStart, FirstStartWritesTheRunValue) {
  testing::TestWorld world;
  run_until_ready(world);
  // The canonical path is compared because the expected data holds the full path, in quotes,
  // before the argument.
  const std::string exe = std::filesystem::canonical(testing::program_path()).string();
  EXPECT_EQ(run_key(), json({{"Морвейн", {{"type", "REG_SZ"}, {"data", "\"" + exe + "\" --autostart"}}}}));
}

TEST(AutostartAtStart, SettingOffRemovesTheRunValue) {
  testing::TestWorld world;
  Settings s;
  s.autostart = false;
  s.extra["v2_defaults"] = true;
  testing::spit(world.data_dir() + "/settings.json", settings_file_text(s));
  // The stale value has to disappear, while its neighbour "Other" shows that the rest of the key
  // is left alone.
  const json hive = {
      {"keys", {{kRunKey, {{"Морвейн", {{"type", "REG_SZ"}, {"data", "old"}}}, {"Other", {{"data", "x"}}}}}}},
      {"faults", json::object()}};
  ASSERT_TRUE(sim::registry_write_world(hive));
  run_until_ready(world);
  EXPECT_EQ(run_key(), json({{"Other", {{"data", "x"}}}}));
}

}  // namespace
}  // namespace morvane
