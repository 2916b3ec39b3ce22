// The native-messaging host registration: the manifest file in the data
// folder, the browsers' NativeMessagingHosts folders of this system, and the
// failures that stop it without showing anything.
#include <gtest/gtest.h>

#include <filesystem>

#include "ozon/extension_id.h"
#include "ozon/host_registration.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "support/program.h"
#include "support/test_world.h"

namespace morvane::testing {
namespace {

namespace fs = std::filesystem;

std::string expected_manifest(const std::string& exe) {
  return std::string(R"({"allowed_origins":["chrome-extension://)") + ozon::kExtensionId +
         R"(/"],"description":"Tarvik Ozon morvane bridge","name":"ru.tarvik.morvane","path":")" + exe +
         R"(","type":"stdio"})";
}

class HostRegistration : public ::testing::Test {
 protected:
  std::string manifest_file() const { return world.data_dir() + "/ozon-native-host.json"; }
  std::string browser_file(const char* browser) const {
    return world.home() + "/.config/" + browser + "/NativeMessagingHosts/ru.tarvik.morvane.json";
  }
  static std::string this_exe() { return fs::canonical("/proc/self/exe").string(); }

  TestWorld world;
};

TEST_F(HostRegistration, WritesTheCompactManifestAndTheBrowsersCopies) {
  ASSERT_TRUE(ozon::try_register_native_host());
  const std::string expected = expected_manifest(this_exe());
  EXPECT_EQ(slurp(manifest_file()), expected);
  EXPECT_FALSE(fs::exists(world.data_dir() + "/ozon-native-host.tmp"));
  EXPECT_EQ(slurp(browser_file("chromium")), expected);
  EXPECT_EQ(slurp(browser_file("google-chrome")), expected);
  EXPECT_FALSE(fs::exists(world.home() + "/.config/chromium/NativeMessagingHosts/ru.tarvik.morvane.tmp"));
}

TEST_F(HostRegistration, ConfigHomeMovesTheBrowsersFolders) {
  platform::env_set("XDG_CONFIG_HOME", world.root() + "/config");
  ASSERT_TRUE(ozon::try_register_native_host());
  platform::env_unset("XDG_CONFIG_HOME");
  EXPECT_TRUE(fs::exists(world.root() + "/config/chromium/NativeMessagingHosts/ru.tarvik.morvane.json"));
  EXPECT_FALSE(fs::exists(browser_file("chromium")));
}

TEST_F(HostRegistration, AnUnwritableDataFolderWritesNothing) {
  spit(world.appdata() + "/tarvik_tools", "a file where the folder should be");
  auto r = ozon::try_register_native_host();
  ASSERT_FALSE(r);
  EXPECT_FALSE(fs::exists(browser_file("chromium")));
  EXPECT_FALSE(fs::exists(browser_file("google-chrome")));
}

TEST_F(HostRegistration, TheFirstUnwritableBrowserFolderStopsTheRest) {
  spit(world.home() + "/.config/chromium", "a file where the folder should be");
  EXPECT_FALSE(ozon::try_register_native_host());
  EXPECT_EQ(slurp(manifest_file()), expected_manifest(this_exe()));
  EXPECT_FALSE(fs::exists(browser_file("google-chrome")));
}

TEST_F(HostRegistration, EveryStartRewritesTheManifestWithTheProgramsPath) {
  spit(manifest_file(), "stale");
  auto p = platform::start_process(program_path(), {"--autostart"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  const std::string expected = expected_manifest(fs::canonical(program_path()).string());
  EXPECT_EQ(slurp(manifest_file()), expected);
  EXPECT_EQ(slurp(browser_file("chromium")), expected);
  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(std::chrono::seconds(10)), 0);
}

TEST_F(HostRegistration, TheProgramStartsNormallyWhenRegistrationFails) {
  spit(world.appdata() + "/tarvik_tools", "a file where the folder should be");
  auto p = platform::start_process(program_path(), {"--autostart"});
  ASSERT_TRUE(p);
  EXPECT_TRUE(wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  EXPECT_FALSE(fs::exists(browser_file("chromium")));
  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(std::chrono::seconds(10)), 0);
}

}  // namespace
}  // namespace morvane::testing
