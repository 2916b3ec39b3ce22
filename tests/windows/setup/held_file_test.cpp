// A quiet update that finds a file of the installed program held (a virus
// scanner reading it lets neither writing, renaming nor deleting through)
// fails with its exit code and changes nothing: the program file held to the
// end of the wait, or a file of the extension that cannot be written. Asked to
// start the program again, it starts the one the user had, with the
// arguments after /ARGS exactly as the program quoted them, and that program
// opens its page, which tells the user why the update is not there. A
// holder that shares nothing keeps even the start from running the file:
// the setup program tries again until it can.
#include <gtest/gtest.h>

#include "core/product.h"
#include "platform/fs.h"
#include "platform/win32/harness/file_hold.h"
#include "platform/win32/harness/process_probe.h"
#include "setup_fixture.h"
#include "support/eventually.h"
#include "support/wait_limits.h"
#include "updates/installer.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kProgramFileBusy =
    "файл программы был занят (его мог проверять антивирус или держать открытым другая программа). «Морвейн» "
    "работает в прежней версии; обновление будет предложено снова. Если так будет и дальше, закройте программу, "
    "которая держит файл, и установите обновление снова.";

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
  // Started hidden (--autostart), it shows its page all the same.
  take_page();
  EXPECT_EQ(state_field("updateProblem"), std::string("Обновление до версии ") + MORVANE_OFFERED_VERSION +
                                              " не установлено: " + kProgramFileBusy)
      << "the user is not told why";
  EXPECT_FALSE(platform::file_attributes(failure_note())) << "the note would be told again at every start";
}

TEST_F(WindowsSetup, AProgramFileThatSharesNothingStillGetsTheProgramBack) {
  ASSERT_EQ(run_setup(update_test_setup(), "/S"), std::optional<std::uint32_t>(0));
  const auto installed = files_below(default_install_dir());
  // Not even the start of the program can read the file while it is held.
  auto hold = platform::win32::open_shared(installed_program(), 0);
  ASSERT_TRUE(hold) << hold.error().text();
  auto setup = start_setup(offered_setup(), setup_program_parameters({"--autostart"}));
  ASSERT_GT(setup.code, 32);
  // The wait ran out; the setup program tries to start the program the user
  // has, which fails for as long as the file is held, and the holder lets go.
  ASSERT_TRUE(eventually([&] { return platform::file_attributes(failure_note()).has_value(); }, wait_limit(120s), 50ms))
      << "the failed update left no word for the program";
  hold->reset();
  EXPECT_EQ(setup.wait_for_exit(wait_limit(60s)), std::optional<std::uint32_t>(2));
  EXPECT_EQ(files_below(default_install_dir()), installed) << "the failed update changed the program's folder";
  ASSERT_TRUE(follow_installed_program()) << "the program the user had did not come back";
  take_page();
  EXPECT_EQ(state_field("updateProblem"), std::string("Обновление до версии ") + MORVANE_OFFERED_VERSION +
                                              " не установлено: " + kProgramFileBusy);
}

}  // namespace
}  // namespace morvane::testing
