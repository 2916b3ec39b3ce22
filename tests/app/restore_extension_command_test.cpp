// The restore_extension command as the program runs it: the build's own
// extension folder restored to the world's Desktop.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/restore_extension_command.h"
#include "ozon/extension_package.h"
#include "platform/harness.h"
#include "running_program.h"
#include "support/build_tree.h"
#include "support/program.h"
#include "support/test_world.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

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

// The program as a user starts it: from another folder, with no variable
// naming the source tree. The build put the extension beside the program,
// and the Desktop gets exactly the extension's current files.
TEST(RestoreExtensionCommand, TheProgramRestoresTheCopyBesideItselfWithoutTheSourceTree) {
  testing::TestWorld world;
  const fs::path cwd_before = fs::current_path();
  fs::current_path(world.root());
  platform::env_unset("MORVANE_EXTENSION_SOURCE");
  auto program = std::make_unique<testing::RunningProgram>(world);
  platform::env_set("MORVANE_EXTENSION_SOURCE", testing::source_dir());
  fs::current_path(cwd_before);

  const std::string target = world.userprofile() + "/Desktop/ozon-extension";
  EXPECT_EQ(program->invoke_json("restore_extension"), target);
  EXPECT_EQ(testing::files_below(target), testing::files_below(testing::source_dir() + "/ozon-extension"));
  EXPECT_TRUE(testing::wait_for_action(world.platform_dir(), {{"action", "open_folder"}, {"path", target}}));
}

}  // namespace
}  // namespace morvane
