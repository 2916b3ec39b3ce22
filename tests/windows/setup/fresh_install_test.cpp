// A new user installs the program: the setup program users get runs quietly
// on a computer that never had it, puts the stripped program and the
// extension folder into Local AppData\Programs\<title>, registers its
// uninstaller and adds a Start-menu shortcut; started from the shortcut, the
// program runs from that folder with its icon in the tray and copies the
// extension beside it to the Desktop.
#include <gtest/gtest.h>

#include "core/product.h"
#include "platform/fs.h"
#include "setup_fixture.h"
#include "support/eventually.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(WindowsSetup, AFreshInstallationRunsFromItsFolderAndPutsTheExtensionOnTheDesktop) {
  // The extension can come from the installed folder only.
  platform::env_unset("MORVANE_EXTENSION_SOURCE");
  const std::string setup = product_setup();
  ASSERT_FALSE(uninstall_value("InstallLocation")) << "the computer had the program already";
  ASSERT_EQ(run_setup(setup, "/S"), std::optional<std::uint32_t>(0));

  const std::string dir = default_install_dir();
  EXPECT_EQ(slurp(installed_program()), slurp(staged_program(setup))) << "not the stripped program";
  const auto extension = files_below(platform::path_join(platform::path_parent(staged_program(setup)), "ozon-extension"));
  ASSERT_TRUE(extension.contains("manifest.json"));
  EXPECT_EQ(files_below(dir + "\\ozon-extension"), extension);
  EXPECT_TRUE(platform::file_attributes(start_menu_shortcut())) << start_menu_shortcut();

  // Run in place, so that whoever runs it waits for the uninstaller itself.
  const std::string uninstaller = "\"" + dir + "\\uninstall.exe\"";
  const std::string in_place = " _?=" + dir;
  const std::vector<std::pair<const char*, std::string>> entry = {
      {"DisplayName", product::kTitle},
      {"DisplayVersion", product::kVersion},
      {"Publisher", product::kCompany},
      {"DisplayIcon", installed_program() + ",0"},
      {"InstallLocation", dir},
      {"UninstallString", uninstaller + in_place},
      {"QuietUninstallString", uninstaller + " /S" + in_place},
  };
  for (const auto& [name, value] : entry) EXPECT_EQ(uninstall_value(name), value) << name;

  start_from_shortcut();
  take_page();
  EXPECT_TRUE(eventually([&] { return tray_icon_shows_program_picture(program_->id()); }, wait_limit(30s), 100ms))
      << "the tray icon is not the program's picture";
  auto restored = invoke("restore_extension");
  ASSERT_TRUE(restored.contains("ok")) << restored.dump();
  const std::string on_desktop = shell_folder("Desktop") + "\\ozon-extension";
  EXPECT_EQ(restored["ok"], on_desktop);
  EXPECT_EQ(files_below(on_desktop), extension);
}

}  // namespace
}  // namespace morvane::testing
