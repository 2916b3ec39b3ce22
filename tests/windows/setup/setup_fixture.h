// The setup program as a user meets it, under wine in a prefix made for the
// test alone (in_fresh_prefix beside this file): a new user's computer, whose
// folders (as the shell names them) and registry are the prefix's own. The
// setup programs are the build's: morvane-setup-VERSION.exe, the one users
// get, and those of the update test (update-test/), whose program trusts the
// test vendor. They are started as the program starts its installer
// (ShellExecuteExW "open" with the parameters as one text).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/env.h"
#include "platform/harness.h"
#include "platform/win32/devices/shell_start.h"
#include "program_page.h"
#include "support/test_world.h"

namespace morvane::testing {

class WindowsSetup : public ::testing::Test {
 protected:
  // Skips without wine or a display; the page recorder in place.
  void SetUp() override;
  // Ends the program that runs with the session's end: it must end with 0.
  void TearDown() override;

  // A setup program of the build (a path below the build folder), started
  // with these parameters and waited for: its exit code, none when it did
  // not start or end in time.
  std::optional<std::uint32_t> run_setup(const std::string& setup, const std::string& parameters);
  // The same, not waited for: the started setup program (code above 32).
  platform::win32::ShellStart start_setup(const std::string& setup, const std::string& parameters);
  // A command line as Windows runs a registered one (the uninstall entry's),
  // waited for: its exit code, none when it did not start or end in time.
  std::optional<std::uint32_t> run_command_line(const std::string& line);

  // A folder of the user's as the shell names it (the Shell Folders value:
  // "Local AppData", "AppData", "Programs", "Desktop").
  std::string shell_folder(const char* name) const;
  // Where a fresh installation goes: Local AppData\Programs\<title>.
  std::string default_install_dir() const;
  std::string installed_program() const;  // default_install_dir()\morvane.exe
  std::string start_menu_shortcut() const;  // Programs\<title>.lnk
  // The program's data folder: AppData\tarvik_tools\morvane.
  std::string data_dir() const;
  // The word a quiet setup program that failed leaves there for the program.
  std::string failure_note() const;

  // A value of the uninstall entry; none when the key or the value is missing.
  std::optional<std::string> uninstall_value(const char* name) const;
  // Whether the HKCU key exists.
  bool key_exists(const std::string& path) const;
  // The autostart value; none when missing.
  std::optional<std::string> run_value() const;

  // Starts the program the way the user does, from its Start-menu shortcut,
  // and follows it; with a program already followed, this is a second
  // launch, which hands over to it and ends.
  void start_from_shortcut();
  // Follows the one installed program that runs (started by another
  // process, the setup program), once it runs, leaving out the processes
  // `besides`; false when none comes.
  bool follow_installed_program(const std::vector<int>& besides = {});
  // Waits for the page the program opens and trades its code for the token.
  void take_page();
  nlohmann::json invoke(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object()) const;
  // The command line the followed program was started with.
  std::string program_command_line() const;
  // Ends the followed program with the session's end (as at log-off): it
  // must end with code 0.
  void end_program();
  // The program's end: none while it runs after `limit`.
  std::optional<int> wait_for_end(std::chrono::milliseconds limit);
  // A field of the program's state snapshot (get_state).
  nlohmann::json state_field(const char* name) const;

  std::optional<std::string> display_ = platform::env_nonempty("DISPLAY");
  std::string scratch_;  // a private folder of the test's
  std::unique_ptr<PageRecorder> pages_;
  std::unique_ptr<platform::Process> program_;
  OpenedPage page_;
  std::string token_;
};

// The setup programs of the build, beside this test program: the one users
// get, and the update test's of this version and of the offered one (whose
// program is a marked copy), each staged beside it in SETUP.stage\.
std::string product_setup();
std::string update_test_setup();
std::string offered_setup();
// The program file a setup program holds.
std::string staged_program(const std::string& setup);

}  // namespace morvane::testing
