// The restore_extension command as the front end calls it.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/restore_extension_command.h"
#include "ozon/extension_package.h"
#include "support/test_world.h"

namespace morvane {
namespace {

TEST(RestoreExtensionCommand, CopiesTheShippedExtensionAndAnswersThePathAsJson) {
  testing::TestWorld world;
  auto row = restore_extension_row();
  EXPECT_EQ(row.name, "restore_extension");
  EXPECT_EQ(row.mode, shell::CommandMode::inline_on_main);
  auto answer = row.run(nlohmann::json::object());
  ASSERT_TRUE(answer) << answer.error();
  const std::string target = world.userprofile() + "/Desktop/ozon-extension";
  EXPECT_EQ(*answer, nlohmann::json(target).dump());
  EXPECT_EQ(testing::slurp(target + "/manifest.json"), std::string(ozon::embedded_extension_manifest()));
  EXPECT_TRUE(std::filesystem::exists(target + "/icons/icon128.png"));
}

}  // namespace
}  // namespace morvane
