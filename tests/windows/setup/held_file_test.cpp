// A quiet update that finds a file of the installed program held (a virus
// scanner reading it lets neither writing, renaming nor deleting through)
// fails with its exit code and changes nothing: the program file held to the
// end of the wait, or a file of the extension that cannot be written. Asked to
// start the program again, it starts the one the user had, with the
// arguments after /ARGS exactly as the program quoted them.
#include <gtest/gtest.h>

#include "core/product.h"
#include "platform/fs.h"
#include "platform/win32/harness/file_hold.h"
#include "platform/win32/harness/process_probe.h"
#include "setup_fixture.h"
#include "updates/installer.h"

namespace morvane::testing {
namespace {

TEST_F(WindowsSetup, AHeldFileFailsTheQuietUpdateAndChangesNothing) {
  ASSERT_EQ(run_setup(update_test_setup(), "/S"), std::optional<std::uint32_t>(0));
  const auto installed = files_below(default_install_dir());
  ASSERT_TRUE(installed.contains("morvane.exe"));

  const std::vector<std::string> args = {"--autostart", "a b", "x\"y", "c:\\dir\\", "/S", ""};
  struct Case {
    const char* name;
    std::string held;
    std::string parameters;
    std::uint32_t exit_code;
  };
  const Case cases[] = {
      {"a file of the extension", default_install_dir() + "\\ozon-extension\\manifest.json", "/S /UPDATE", 3},
      {"the program file", installed_program(), setup_program_parameters(args), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hold = platform::win32::hold_file(c.held);
    ASSERT_TRUE(hold) << hold.error().text();
    EXPECT_EQ(run_setup(offered_setup(), c.parameters), std::optional<std::uint32_t>(c.exit_code));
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
