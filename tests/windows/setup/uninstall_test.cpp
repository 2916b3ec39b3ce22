// Uninstalling as Windows' "Apps" list does (the entry's quiet uninstall
// command) removes the program's files, its shortcut and entry, and what the
// program registered that would point at a deleted program (the autostart
// value, the browsers' host keys); the user's data folder stays as it was.
#include <gtest/gtest.h>

#include "core/product.h"
#include "ozon/host_registration.h"
#include "ozon/host_registry_keys.h"
#include "platform/fs.h"
#include "platform/win32/devices/shell_start.h"
#include "platform/win32/harness/process_probe.h"
#include "setup_fixture.h"
#include "support/eventually.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(WindowsSetup, UninstallingRemovesTheProgramAndWhatPointsAtItButKeepsTheData) {
  ASSERT_EQ(run_setup(product_setup(), "/S"), std::optional<std::uint32_t>(0));
  // The first start switches autostart on and registers the host.
  start_from_shortcut();
  take_page();
  EXPECT_TRUE(run_value()) << "the program wrote no autostart value";
  for (const char* browser : ozon::kHostRegistryBrowsers) EXPECT_TRUE(key_exists(ozon::host_registry_key(browser))) << browser;
  end_program();

  ASSERT_TRUE(platform::write_file(data_dir() + "\\notes.txt", "the user's own file"));
  const auto data = files_below(data_dir());
  ASSERT_TRUE(data.contains("settings.json"));

  auto quiet = uninstall_value("QuietUninstallString");
  ASSERT_TRUE(quiet);
  // The registered command is the uninstaller itself: its end is the end of
  // the uninstall. Its own file and the folder go a moment later, from a copy
  // that waits for it to end.
  EXPECT_EQ(run_command_line(*quiet), std::optional<std::uint32_t>(0)) << *quiet;
  EXPECT_FALSE(uninstall_value("DisplayName"));
  EXPECT_TRUE(eventually([&] { return !platform::file_attributes(default_install_dir()); }, wait_limit(60s), 100ms));

  EXPECT_FALSE(platform::file_attributes(default_install_dir())) << "the program's folder is still there";
  EXPECT_FALSE(platform::file_attributes(start_menu_shortcut())) << "the shortcut is still there";
  EXPECT_FALSE(key_exists(std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
                          product::kIdentifier));
  EXPECT_FALSE(run_value()) << "the autostart value would start a deleted program";
  for (const char* browser : ozon::kHostRegistryBrowsers) EXPECT_FALSE(key_exists(ozon::host_registry_key(browser))) << browser;
  EXPECT_EQ(files_below(data_dir()), data) << "the data folder changed";
}

}  // namespace
}  // namespace morvane::testing
