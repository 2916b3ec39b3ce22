/*
 * Installs, starts and ends the program for the setup tests and reads back what it left in the
 * registry and on disk. A test first runs a setup program, then start_from_shortcut or
 * follow_installed_program puts the running process into program_. take_page needs that process
 * and fills page_ and token_, which invoke and state_field then use for their commands. Paths are
 * built from the Shell Folders values at each call, so nothing about the installation is cached.
 * TearDown ends whatever program_ still holds.
 */
#include "setup_fixture.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "core/product.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/registry_text.h"
#include "platform/win32/harness/desktop_probe.h"
#include "platform/win32/devices/shell_start.h"
#include "platform/win32/harness/process_probe.h"
#include "platform/win32/harness/shortcut_probe.h"
#include "platform/win32/harness/wine.h"
#include "updates/setup_outcome.h"
#include "support/eventually.h"
#include "support/test_world.h"
#include "support/wait_limits.h"

namespace morvane::testing {

using namespace std::chrono_literals;

namespace {

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// A key that does not open and a value that does not read both give nullopt, so callers cannot
// tell the two apart.
std::optional<std::string> registry_text(const std::string& key, const std::string& name) {
  auto open = platform::registry_open_key(key, platform::kKeyRead);
  if (open.error != platform::kErrorSuccess) return std::nullopt;
  auto value = platform::read_registry_string(*open.key, name);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

}  // namespace

std::string product_setup() {
  return beside_this_program((std::string("morvane-setup-") + product::kVersion + ".exe").c_str());
}

std::string update_test_setup() {
  return beside_this_program((std::string("update-test\\morvane-test-setup-") + product::kVersion + ".exe").c_str());
}

// The version is joined to the path as adjacent string literals, so the macro must expand to a
// quoted literal.
std::string offered_setup() {
  return beside_this_program("update-test\\vendor\\morvane-test-setup-" MORVANE_OFFERED_VERSION ".exe");
}

std::string staged_program(const std::string& setup) { return setup + ".stage\\morvane.exe"; }

void WindowsSetup::SetUp() {
  // A skip returns from here with pages_ null and scratch_ empty. TearDown still runs after it,
  // which is why it checks scratch_ before removing anything.
  if (!platform::win32::running_under_wine()) GTEST_SKIP() << "the setup program is driven as wine shows it";
  if (!display_) GTEST_SKIP() << "no display: wine makes no tray without one";
  auto dir = platform::create_private_temp_dir("morvane-setup-test-");
  ASSERT_TRUE(dir) << dir.error().text();
  // Stored before the recorder is set up, so that TearDown removes the folder even when take_over
  // fails.
  scratch_ = *dir;
  pages_ = std::make_unique<PageRecorder>(scratch_ + "\\opened-page.txt");
  ASSERT_TRUE(pages_->take_over()) << "the http association";
}

void WindowsSetup::TearDown() {
  // The order matters: the program ends while the recorder is still in place, and the recorder
  // goes before the folder that holds its output file.
  if (program_) end_program();
  pages_.reset();
  if (!scratch_.empty()) std::filesystem::remove_all(utf8_path(scratch_));
}

void WindowsSetup::end_program() {
  // A program started a moment ago may not have its loop window yet.
  EXPECT_TRUE(eventually([&] { return platform::win32::send_end_session_to(program_->id()); }, wait_limit(30s), 50ms))
      << "the program has no loop window";
  // A wrong exit code or a timeout is recorded without leaving the function, so program_ is
  // released either way.
  EXPECT_EQ(wait_for_end(wait_limit(30s)), std::optional<int>(0)) << "the session's end did not end the program";
  program_.reset();
}

std::optional<std::uint32_t> WindowsSetup::run_setup(const std::string& setup, const std::string& parameters) {
  auto started = start_setup(setup, parameters);
  // ShellExecute reports failure with values up to 32. Such a start becomes nullopt, which no exit
  // code of the setup program can be mistaken for.
  if (started.code <= 32) return std::nullopt;
  return started.wait_for_exit(wait_limit(120s));
}

platform::win32::ShellStart WindowsSetup::start_setup(const std::string& setup, const std::string& parameters) {
  return platform::win32::shell_start(L"open", setup, parameters, SW_SHOW, true);
}

std::optional<std::uint32_t> WindowsSetup::run_command_line(const std::string& line) {
  // The program in double quotes, then its parameters as written.
  if (!line.starts_with('"')) return std::nullopt;
  // For "a.exe" /S with its quotes, the closing quote is at 6: the program is the 5 characters
  // from 1, a.exe, and the rest is " /S", trimmed below to "/S".
  const auto close = line.find('"', 1);
  if (close == std::string::npos) return std::nullopt;
  std::string parameters = line.substr(close + 1);
  // With nothing but spaces after the program, the whole rest is erased and the parameters are
  // empty.
  parameters.erase(0, parameters.find_first_not_of(' ') == std::string::npos ? parameters.size()
                                                                              : parameters.find_first_not_of(' '));
  return run_setup(line.substr(1, close - 1), parameters);
}

std::string WindowsSetup::shell_folder(const char* name) const {
  // A missing value gives a readable text instead of a failure; it then shows up inside the paths
  // built from it and in the messages that print them.
  return registry_text(kShellFolders, name).value_or(std::string("(no Shell Folders value ") + name + ")");
}

std::string WindowsSetup::default_install_dir() const {
  return shell_folder("Local AppData") + "\\Programs\\" + product::kTitle;
}

std::string WindowsSetup::installed_program() const { return default_install_dir() + "\\morvane.exe"; }

std::string WindowsSetup::start_menu_shortcut() const {
  return shell_folder("Programs") + "\\" + product::kTitle + ".lnk";
}

std::string WindowsSetup::data_dir() const { return shell_folder("AppData") + "\\tarvik_tools\\morvane"; }

std::string WindowsSetup::failure_note() const { return data_dir() + "\\" + kSetupFailedFile; }

std::optional<std::string> WindowsSetup::uninstall_value(const char* name) const {
  return registry_text(std::string(kUninstallKey) + product::kIdentifier, name);
}

bool WindowsSetup::key_exists(const std::string& path) const {
  return platform::registry_open_key(path, platform::kKeyRead).error == platform::kErrorSuccess;
}

std::optional<std::string> WindowsSetup::run_value() const {
  return registry_text("Software\\Microsoft\\Windows\\CurrentVersion\\Run", product::kTitle);
}

void WindowsSetup::start_from_shortcut() {
  // Wine's shell cannot open a shortcut (shortcut_probe.h): its target is
  // started as the shell would start it.
  auto shortcut = platform::win32::read_shortcut(start_menu_shortcut());
  ASSERT_TRUE(shortcut) << start_menu_shortcut() << ": " << shortcut.error().text();
  // A shortcut with wrong fields fails the test but the launch goes on. Only the target is used
  // for it: the arguments and working folder are checked here and not passed on.
  EXPECT_EQ(shortcut->target, installed_program());
  EXPECT_EQ(shortcut->arguments, "");
  EXPECT_EQ(shortcut->working_dir, default_install_dir());
  auto started = platform::start_process(shortcut->target, {});
  ASSERT_TRUE(started) << started.error().text();
  if (!program_) {
    program_ = std::move(*started);
    return;
  }
  // program_ keeps following the first process; the second is only waited for and must end with 0.
  EXPECT_EQ((*started)->wait_for(wait_limit(30s)), std::optional<int>(0)) << "the second launch did not hand over";
}

bool WindowsSetup::follow_installed_program(const std::vector<int>& besides) {
  std::vector<int> running;
  auto one_runs = [&] {
    // The list is taken afresh at each poll. Two candidates count as not ready, just as none does,
    // so a brief overlap of processes is waited out until a single one is left.
    running = platform::win32::processes_of_program(installed_program());
    std::erase_if(running, [&](int id) { return std::ranges::find(besides, id) != besides.end(); });
    return running.size() == 1;
  };
  if (!eventually(one_runs, wait_limit(60s), 50ms)) return false;
  auto opened = platform::win32::open_process(running.front());
  // The process can end between being listed and being opened. program_ is replaced only after a
  // successful open.
  if (!opened) return false;
  program_ = std::move(*opened);
  return true;
}

void WindowsSetup::take_page() {
  ASSERT_TRUE(program_);
  // The callback polls without waiting and turns true once the program has ended. The assertions
  // here leave only this function, so a caller that must stop on failure has to check for it.
  auto page = pages_->next(60s, [&] { return program_->wait_for(0ms).has_value(); });
  ASSERT_TRUE(page) << "the program opened no page in the browser";
  page_ = *page;
  auto token = trade_code(page_);
  ASSERT_TRUE(token) << token.error();
  token_ = *token;
}

nlohmann::json WindowsSetup::invoke(const std::string& cmd, const nlohmann::json& args) const {
  return invoke_command(page_, token_, cmd, args);
}

std::string WindowsSetup::program_command_line() const {
  if (!program_) return "(no program)";
  // A process that has only just been made may not let its memory be read yet.
  platform::OsResult<std::string> line;
  (void)eventually([&] { return (line = platform::win32::process_command_line(program_->id())).has_value(); },
                   wait_limit(10s), 50ms);
  // When the command line stays unreadable, the error's text is returned in its place, so a
  // comparison fails with the reason in view.
  return line ? *line : line.error().text();
}

nlohmann::json WindowsSetup::state_field(const char* name) const {
  const nlohmann::json state = invoke("get_state");
  // An answer without an "ok" object is returned whole, so that a failed comparison or a dump
  // shows it; a field missing from a good answer gives null.
  if (!state.contains("ok") || !state["ok"].is_object()) return state;
  return state["ok"].value(name, nlohmann::json());
}

std::optional<int> WindowsSetup::wait_for_end(std::chrono::milliseconds limit) {
  // None also comes back when no program is followed, so it does not by itself mean that one is
  // still running.
  return program_ ? program_->wait_for(limit) : std::nullopt;
}

}  // namespace morvane::testing
