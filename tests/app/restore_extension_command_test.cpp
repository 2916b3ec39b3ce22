// The restore_extension command as the program runs it: the build's own
// extension folder restored to the world's Desktop.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/restore_extension_command.h"
#include "ozon/extension_package.h"
#include "support/program.h"
#include "support/test_world.h"

namespace morvane {
namespace {

TEST(RestoreExtensionCommand, CopiesTheShippedExtensionToTheDesktop) {
  testing::TestWorld world;
  auto answer = restore_extension();
  ASSERT_TRUE(answer) << answer.error();
  const std::string target = world.userprofile() + "/Desktop/ozon-extension";
  EXPECT_EQ(*answer, target);
  EXPECT_EQ(testing::slurp(target + "/manifest.json"), std::string(ozon::embedded_extension_manifest()));
  EXPECT_TRUE(std::filesystem::exists(target + "/icons/icon128.png"));
  EXPECT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "open_folder"}, {"path", target}}));
}

}  // namespace
}  // namespace morvane
