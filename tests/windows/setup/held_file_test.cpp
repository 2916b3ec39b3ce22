// A quiet update whose program file stays held (a virus scanner reading it:
// neither writing, renaming nor deleting is let through) waits for its time,
// fails with a non-zero exit code and changes nothing; asked to start the
// program again, it starts the one the user had, with the arguments after
// /ARGS exactly as the program quoted them.
#include <gtest/gtest.h>

#include "core/product.h"
#include "platform/fs.h"
#include "platform/win32/file_hold.h"
#include "platform/win32/process_probe.h"
#include "setup_fixture.h"
#include "updates/installer.h"

namespace morvane::testing {
namespace {

TEST_F(WindowsSetup, AHeldProgramFileFailsTheQuietUpdateAndChangesNothing) {
  ASSERT_EQ(run_setup(update_test_setup(), "/S"), std::optional<std::uint32_t>(0));
  const auto installed = files_below(default_install_dir());
  ASSERT_TRUE(installed.contains("morvane.exe"));

  const std::vector<std::string> args = {"--autostart", "a b", "x\"y", "c:\\dir\\", "/S", ""};
  {
    auto hold = platform::win32::hold_file(installed_program());
    ASSERT_TRUE(hold) << hold.error().text();
    EXPECT_EQ(run_setup(offered_setup(), setup_program_parameters(args)), std::optional<std::uint32_t>(2));
    EXPECT_EQ(files_below(default_install_dir()), installed) << "the failed update changed the program's folder";
    EXPECT_EQ(uninstall_value("DisplayVersion"), std::optional<std::string>(product::kVersion));
  }

  ASSERT_TRUE(follow_installed_program()) << "the program the user had did not start again";
  std::vector<std::string> line = {installed_program()};
  line.insert(line.end(), args.begin(), args.end());
  EXPECT_EQ(platform::win32::split_command_line(program_command_line()), line) << program_command_line();
}

}  // namespace
}  // namespace morvane::testing
