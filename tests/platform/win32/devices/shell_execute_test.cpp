// The Win32 shell's program start, the folder and address handed to the
// shell, and the system folder, against real Win32 (under wine in CI). The
// started program is the tests' own (platform_helper.exe beside this one),
// which records its arguments and exits with the code it is told: msiexec
// itself differs under wine (`/i missing.msi /qn` exits 2, Windows documents
// 1619), so the installer's own answers are not what is tested here.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/shell_execute.h"
#include "platform/system_error.h"
#include "platform/win32/devices/shell_start.h"
#include "platform/win32/harness/url_scheme.h"
#include "platform/win32/harness/wine.h"
#include "support/case_name.h"
#include "support/eventually.h"
#include "support/wait_limits.h"

namespace morvane::platform {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::wait_limit;

std::string helper_path() {
  auto exe = executable_path();
  return exe ? path_join(path_parent(*exe), "platform_helper.exe") : "";
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

class Win32ShellStart : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = create_private_temp_dir("morvane-shell-");
    ASSERT_TRUE(made) << made.error().text();
    dir = *made;
    ASSERT_TRUE(file_attributes(helper_path())) << helper_path();
  }
  void TearDown() override {
    if (auto entries = list_dir(dir))
      for (const auto& e : *entries) (void)remove_file(path_join(dir, e.name));
  }

  std::string record_file(const char* name) { return path_join(dir, name); }

  // The arguments the helper recorded, once it has.
  std::optional<std::vector<std::string>> recorded(const std::string& file) {
    if (!eventually([&] { return file_attributes(file).has_value(); }, wait_limit(60s), 10ms)) return std::nullopt;
    auto text = read_file(file);
    if (!text) return std::nullopt;
    std::vector<std::string> lines;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string dir;
};

TEST_F(Win32ShellStart, TheProgramStartsWithTheParametersAsOneCommandLine) {
  const std::string file = record_file("args.txt");
  // The installer's parameters: switches, a quoted path with a space, an
  // argument of the program passed on.
  const std::string parameters = "record " + quoted(file) + " 0 /S /UPDATE /R /ARGS \"C:\\Program Files\\x\" --autostart";
  const std::intptr_t code = shell_execute_open(helper_path(), parameters);
  EXPECT_GT(code, 32);
  EXPECT_EQ(recorded(file),
            (std::vector<std::string>{"/S", "/UPDATE", "/R", "/ARGS", "C:\\Program Files\\x", "--autostart"}));
}

struct ExitCase {
  const char* name;
  std::uint32_t code;
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name << " (" << c.code << ")"; }

class Win32ShellStartExit : public Win32ShellStart, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(Win32ShellStartExit, TheStartedProcessEndsWithItsOwnCode) {
  const std::string file = record_file("exit.txt");
  auto started = win32::shell_start(L"open", helper_path(),
                                    "record " + quoted(file) + " " + std::to_string(GetParam().code), SW_SHOW,
                                    true);
  ASSERT_GT(started.code, 32);
  ASSERT_TRUE(started.process);
  EXPECT_EQ(started.wait_for_exit(wait_limit(60s)), std::optional<std::uint32_t>(GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(, Win32ShellStartExit,
                         ::testing::Values(ExitCase{"Success", 0}, ExitCase{"Failure", 3},
                                           ExitCase{"InstallPackageNotFound", 1619}),
                         testing::CaseName());

TEST_F(Win32ShellStart, AMissingProgramAnswersFileNotFoundWithTheSystemsText) {
  const std::intptr_t code = shell_execute_open(path_join(dir, "missing.exe"), "/S");
  EXPECT_EQ(code, 2);  // SE_ERR_FNF
  auto text = shell_execute_error_text(code);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->ends_with(" (os error 2)")) << *text;
  // Wine's message table words the system's texts otherwise.
  if (!win32::running_under_wine()) {
    EXPECT_EQ(*text, "The system cannot find the file specified. (os error 2)");
  }
}

TEST(Win32ShellExecuteText, OnlyValuesOfThirtyTwoAndBelowAreErrors) {
  for (std::intptr_t code : {2, 3, 5, 8, 11, 26, 31, 32}) {
    SCOPED_TRACE(code);
    auto text = shell_execute_error_text(code);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->ends_with(" (os error " + std::to_string(code) + ")")) << *text;
  }
  for (std::intptr_t code : {33, 42, -1}) EXPECT_EQ(shell_execute_error_text(code), std::nullopt) << code;
}

TEST(Win32SystemDirectory, IsTheSystemFolderThatHoldsMsiexec) {
  const std::string dir = system_directory();
  ASSERT_GE(dir.size(), 9u);
  std::string tail = dir.substr(dir.size() - 9);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(tail, "\\system32") << dir;
  auto attrs = file_attributes(dir);
  ASSERT_TRUE(attrs) << dir;
  EXPECT_TRUE(attrs->is_directory);
  EXPECT_TRUE(file_attributes(path_join(dir, "msiexec.exe"))) << dir;
}

// An address scheme of this test's own with the helper as its program: the
// shell hands the whole address to it, as it hands an http address to the
// browser. Wine reads no scheme of the user's own (wine bug 14771), so there
// the scheme is the prefix's machine-wide one (win32/harness/url_scheme.h).
class Win32OpenInBrowser : public Win32ShellStart {
 protected:
  const std::string scheme = "morvane-test-" + std::to_string(current_process_id());
  void TearDown() override {
    win32::unregister_url_scheme(scheme);
    Win32ShellStart::TearDown();
  }
};

TEST_F(Win32OpenInBrowser, TheAddressReachesTheProgramOfItsScheme) {
  const std::string file = record_file("url.txt");
  const std::uint32_t registered =
      win32::register_url_scheme(scheme, quoted(helper_path()) + " record " + quoted(file) + " 0 \"%1\"");
  ASSERT_EQ(registered, 0u) << system_error_text(registered);
  const std::string url = scheme + "://127.0.0.1:49152/#code=3f2a9c";
  auto opened = open_in_browser(url);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(recorded(file), (std::vector<std::string>{url}));
}

TEST_F(Win32OpenInBrowser, AnAddressNoProgramTakesFailsWithTheSystemsText) {
  auto opened = open_in_browser(scheme + "-none://127.0.0.1:49152/");
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find("(os error "), std::string::npos) << opened.error();
}

}  // namespace
}  // namespace morvane::platform
