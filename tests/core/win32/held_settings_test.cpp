// settings.json held by another program while it is saved (platform_helper
// hold opens it with share mode 0, or sharing everything, for 2 s), against
// real Win32 (under wine in CI): the save waits for the file, replaces it
// whole and leaves no temporary file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/data_dir.h"
#include "core/settings.h"
#include "platform/fs.h"
#include "support/case_name.h"
#include "support/file_holder.h"
#include "support/test_world.h"
#include "support/wait_limits.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

class HeldSettings : public ::testing::TestWithParam<testing::HolderShare> {
 protected:
  testing::TestWorld world{false};
  std::string path = platform::path_join(app_data_dir(), "settings.json");
};

TEST_P(HeldSettings, ASaveWhileTheFileIsHeldLosesNoSettingAndLeavesNoTemporaryFile) {
  Settings old;
  old.printer = "Zebra";
  old.width = 58;
  ASSERT_TRUE(save_settings_file(old));
  auto holder = testing::hold_elsewhere(path, GetParam().share, 2000ms);
  ASSERT_TRUE(holder);
  Settings next = old;
  next.height = 40;
  auto r = save_settings_file(next);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(holder->wait_for(testing::wait_limit(30s)), 0);
  auto text = platform::read_file(path);
  ASSERT_TRUE(text) << text.error().text();
  EXPECT_EQ(*text, settings_file_text(next));
  for (const auto& e : std::filesystem::directory_iterator(testing::utf8_path(app_data_dir())))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

INSTANTIATE_TEST_SUITE_P(Shares, HeldSettings, ::testing::ValuesIn(testing::both_shares()), testing::CaseName());

}  // namespace
}  // namespace morvane
