// The native-messaging host registration: the manifest file in the data
// folder, the browsers' NativeMessagingHosts folders of this system, and the
// failures that stop it without showing anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "ozon/extension_id.h"
#include "ozon/host_registration.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/sim/registry_sim.h"
#include "platform/harness.h"
#include "platform/native_messaging.h"
#include "platform/registry.h"
#include "platform/registry_text.h"
#include "support/program.h"
#include "support/test_world.h"

namespace morvane::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Values = std::vector<std::optional<std::string>>;

std::string expected_manifest(const std::string& exe) {
  return std::string(R"({"allowed_origins":["chrome-extension://)") + ozon::kExtensionId +
         R"(/"],"description":"Tarvik Ozon morvane bridge","name":"ru.tarvik.morvane","path":)" + Json(exe).dump() +
         R"(,"type":"stdio"})";
}

class HostRegistration : public ::testing::Test {
 protected:
  std::string manifest_file() const { return world.data_dir() + "/ozon-native-host.json"; }
  // The manifest's path as the keys hold it: absolute, in the system's spelling.
  std::string registered_path() const { return platform::absolute_path(manifest_file()); }
  // The browsers' own copies of the manifest on this system (none on
  // Windows, whose browsers find the host through the registry alone).
  static std::vector<std::string> browser_files() {
    std::vector<std::string> files;
    for (const auto& dir : platform::native_messaging_manifest_dirs())
      files.push_back(platform::path_join(dir, "ru.tarvik.morvane.json"));
    return files;
  }
  static bool any_browser_file() {
    for (const auto& f : browser_files())
      if (fs::exists(f)) return true;
    return false;
  }
  static std::string this_exe() { return fs::canonical(built_program("test_ozon")).string(); }

  // The default value of a browser's host key; none when the key or value is missing.
  static std::optional<std::string> key_value(const std::string& browser) {
    auto key = platform::registry_open_key("Software\\" + browser + "\\NativeMessagingHosts\\ru.tarvik.morvane",
                                           platform::kKeyRead);
    if (key.error != platform::kErrorSuccess) return std::nullopt;
    auto value = platform::read_registry_string(*key.key, "");
    if (!value) return std::nullopt;
    return *value;
  }
  static std::vector<std::optional<std::string>> key_values() {
    return {key_value("Google\\Chrome"), key_value("Yandex\\YandexBrowser"), key_value("Microsoft\\Edge")};
  }
  static void registry_faults(const Json& faults) {
    auto hive = platform::sim::registry_read_world();
    hive["faults"] = faults;
    ASSERT_TRUE(platform::sim::registry_write_world(hive));
  }

  TestWorld world;
};

TEST_F(HostRegistration, WritesTheCompactManifestAndTheBrowsersCopies) {
  ASSERT_TRUE(ozon::try_register_native_host());
  const std::string expected = expected_manifest(this_exe());
  EXPECT_EQ(slurp(manifest_file()), expected);
  for (const auto& file : browser_files()) EXPECT_EQ(slurp(file), expected) << file;
  // Each writer names its own temporary file; none may stay behind.
  std::vector<std::string> dirs = platform::native_messaging_manifest_dirs();
  dirs.push_back(world.data_dir());
  for (const std::string& dir : dirs)
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
}

TEST_F(HostRegistration, TheThreeBrowserKeysHoldTheManifestsPath) {
  ASSERT_TRUE(ozon::try_register_native_host());
  const std::string path = registered_path();
  EXPECT_EQ(key_values(), (Values{path, path, path}));
  EXPECT_EQ(platform::sim::registry_open_handles(), 0);
}

// With APPDATA unset the data folder is relative to the current folder; the
// browser starts the host from a folder of its own, so the keys must name the
// manifest absolutely.
TEST_F(HostRegistration, ARelativeDataFolderIsRegisteredAbsolutely) {
  platform::env_unset("APPDATA");
  const auto previous = fs::current_path();
  fs::current_path(world.root());
  auto r = ozon::try_register_native_host();
  fs::current_path(previous);
  ASSERT_TRUE(r) << r.error();
  const std::string path = world.root() + "/tarvik_tools/morvane/ozon-native-host.json";
  EXPECT_EQ(slurp(path), expected_manifest(this_exe()));
  const std::string absolute = platform::absolute_path(path);
  EXPECT_EQ(key_values(), (Values{absolute, absolute, absolute}));
}

TEST_F(HostRegistration, TheFirstRefusedKeyEndsTheLoop) {
  struct Case {
    const char* name;
    Json faults;
    std::vector<bool> written;
  };
  const Case cases[] = {
      {"chrome denied", {{"deny", {"Software\\Google\\Chrome\\NativeMessagingHosts\\ru.tarvik.morvane"}}},
       {false, false, false}},
      {"yandex denied",
       {{"deny", {"Software\\Yandex\\YandexBrowser\\NativeMessagingHosts\\ru.tarvik.morvane"}}},
       {true, false, false}},
      {"read only", {{"read_only", true}}, {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(platform::sim::registry_json_path());
    registry_faults(c.faults);
    auto r = ozon::try_register_native_host();
    EXPECT_EQ(r, std::unexpected(std::string("Access is denied. (os error 5)")));
    auto values = key_values();
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].has_value(), c.written[i]) << i;
    // The browsers' folders of this system do not depend on the registry.
    for (const auto& file : browser_files()) EXPECT_EQ(slurp(file), expected_manifest(this_exe())) << file;
    EXPECT_EQ(platform::sim::registry_open_handles(), 0);
  }
}

TEST_F(HostRegistration, ConfigHomeMovesTheBrowsersFolders) {
  if (browser_files().empty()) GTEST_SKIP() << "this system's browsers find the host through the registry alone";
  platform::env_set("XDG_CONFIG_HOME", world.root() + "/config");
  ASSERT_TRUE(ozon::try_register_native_host());
  platform::env_unset("XDG_CONFIG_HOME");
  EXPECT_TRUE(fs::exists(world.root() + "/config/chromium/NativeMessagingHosts/ru.tarvik.morvane.json"));
  EXPECT_FALSE(fs::exists(world.home() + "/.config/chromium/NativeMessagingHosts/ru.tarvik.morvane.json"));
}

TEST_F(HostRegistration, AnUnwritableDataFolderWritesNothing) {
  spit(world.appdata() + "/tarvik_tools", "a file where the folder should be");
  auto r = ozon::try_register_native_host();
  ASSERT_FALSE(r);
  EXPECT_EQ(key_values(), (Values{std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_FALSE(any_browser_file());
}

TEST_F(HostRegistration, TheFirstUnwritableBrowserFolderStopsTheRest) {
  const auto files = browser_files();
  if (files.size() < 2) GTEST_SKIP() << "this system's browsers find the host through the registry alone";
  // A file where the first browser's folder should be.
  spit(fs::path(platform::native_messaging_manifest_dirs()[0]).parent_path().string(), "not a folder");
  EXPECT_FALSE(ozon::try_register_native_host());
  EXPECT_EQ(slurp(manifest_file()), expected_manifest(this_exe()));
  EXPECT_FALSE(fs::exists(files[1]));
}

TEST_F(HostRegistration, EveryStartRewritesTheManifestWithTheProgramsPath) {
  spit(manifest_file(), "stale");
  auto p = platform::start_process(program_path(), {"--autostart"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  const std::string expected = expected_manifest(fs::canonical(program_path()).string());
  EXPECT_EQ(slurp(manifest_file()), expected);
  for (const auto& file : browser_files()) EXPECT_EQ(slurp(file), expected) << file;
  EXPECT_EQ(key_value("Microsoft\\Edge"), registered_path());
  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(std::chrono::seconds(10)), 0);
}

// A folder where the manifest should be: the manifest cannot be written.
// (A data folder that cannot be made ends the start instead: nothing of the
// program could be kept.)
TEST_F(HostRegistration, TheProgramStartsNormallyWhenRegistrationFails) {
  fs::create_directories(manifest_file() + "/inner");
  auto p = platform::start_process(program_path(), {"--autostart"});
  ASSERT_TRUE(p);
  EXPECT_TRUE(wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
  EXPECT_FALSE(any_browser_file());
  (*p)->interrupt();
  EXPECT_EQ((*p)->wait_for(std::chrono::seconds(10)), 0);
}

}  // namespace
}  // namespace morvane::testing
