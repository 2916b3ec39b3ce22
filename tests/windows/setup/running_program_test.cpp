// The setup program and the uninstaller find the program running, with a
// setting changed and a label in its history: they ask it to end as its
// tray's "Выход" ends it (a WM_CLOSE to its loop window, never a kill), the
// wizard asking the user first, and go on once it has ended with code 0. The
// program installed again starts with its settings and history as it left
// them; the uninstall keeps them in the data folder.
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/win32/harness/dialog_probe.h"
#include "setup_fixture.h"
#include "support/eventually.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

// IDOK: the wizard's next button (its text names the step), a message box's OK.
constexpr int kNextOrOk = 1;

class RunningProgram : public WindowsSetup {
 protected:
  // Installed quietly, started from its shortcut, a setting saved and a
  // label requested (without a printer it is recorded as failed).
  void run_with_data() {
    ASSERT_EQ(run_setup(product_setup(), "/S"), std::optional<std::uint32_t>(0));
    start_from_shortcut();
    take_page();
    nlohmann::json settings = state_field("settings");
    ASSERT_TRUE(settings.is_object()) << settings.dump();
    settings["print_datetime"] = true;
    const nlohmann::json saved = invoke("save_settings", {{"settings", settings}});
    ASSERT_TRUE(saved.contains("ok")) << saved.dump();
    const nlohmann::json printed = invoke("print_manual", {{"marketplace", "wb"}, {"cell", "315"}});
    ASSERT_TRUE(printed.contains("ok")) << printed.dump();
    ASSERT_TRUE(eventually([&] { return rows(history()) == 1; }, wait_limit(30s), 100ms)) << history().dump();
    settings_ = state_field("settings");
    history_ = history();
  }

  // Today's WB statistics as the program reports them.
  nlohmann::json history() const {
    const nlohmann::json answer = invoke("get_stats", {{"query", {{"period", "today"}, {"marketplace", "wb"}}}});
    if (!answer.contains("ok")) return answer;
    const auto& ok = answer["ok"];
    return ok.is_string() ? nlohmann::json::parse(ok.get<std::string>(), nullptr, false) : ok;
  }

  static int rows(const nlohmann::json& history) {
    if (!history.is_object() || !history.contains("summary") || !history["summary"].is_object()) return -1;
    return history["summary"].value("all", -1);
  }

  // The followed program ended through its quit.
  void expect_ended_through_its_quit() {
    EXPECT_EQ(wait_for_end(wait_limit(60s)), std::optional<int>(0)) << "the program did not end through its quit";
    program_.reset();
  }

  // The program, started again, has what it had.
  void expect_data_as_left() {
    take_page();
    EXPECT_EQ(state_field("settings"), settings_) << "the settings changed";
    EXPECT_EQ(history(), history_) << "the history changed";
  }

  // Waits until the setup program's dialog shows `showing`, then presses
  // its button.
  bool press_when_shown(const platform::win32::ShellStart& setup, std::string_view showing, int button) {
    const int id = setup.process_id();
    return eventually([&] { return platform::win32::press_dialog_button(id, showing, button); }, wait_limit(60s),
                      100ms);
  }

  nlohmann::json settings_, history_;
};

TEST_F(RunningProgram, AQuietInstallEndsTheProgramThroughItsQuitAndFinishes) {
  ASSERT_NO_FATAL_FAILURE(run_with_data());
  EXPECT_EQ(run_setup(product_setup(), "/S"), std::optional<std::uint32_t>(0));
  expect_ended_through_its_quit();
  start_from_shortcut();
  expect_data_as_left();
}

TEST_F(RunningProgram, TheWizardAsksTheUserThenEndsTheProgramThroughItsQuitAndStartsItAgain) {
  ASSERT_NO_FATAL_FAILURE(run_with_data());
  auto setup = start_setup(product_setup(), "");
  ASSERT_GT(setup.code, 32);
  // The folder page: its next button installs.
  ASSERT_TRUE(press_when_shown(setup, "Установить", kNextOrOk)) << "no folder page";
  // The question, answered yes: only then does the program end.
  ASSERT_TRUE(press_when_shown(setup, "сейчас работает", kNextOrOk)) << "the user was not asked";
  expect_ended_through_its_quit();
  // The last page starts the program (its box is ticked).
  ASSERT_TRUE(press_when_shown(setup, "Готово", kNextOrOk)) << "no finish page";
  EXPECT_EQ(setup.wait_for_exit(wait_limit(60s)), std::optional<std::uint32_t>(0));
  ASSERT_TRUE(follow_installed_program()) << "the finish page did not start the program";
  expect_data_as_left();
}

TEST_F(RunningProgram, AQuietUninstallEndsTheProgramThroughItsQuitAndKeepsItsData) {
  ASSERT_NO_FATAL_FAILURE(run_with_data());
  const std::string settings_file = data_dir() + "\\settings.json";
  const std::string settings_text = slurp(settings_file);
  ASSERT_FALSE(settings_text.empty());
  auto quiet = uninstall_value("QuietUninstallString");
  ASSERT_TRUE(quiet);
  EXPECT_EQ(run_command_line(*quiet), std::optional<std::uint32_t>(0)) << *quiet;
  expect_ended_through_its_quit();
  EXPECT_FALSE(platform::file_attributes(installed_program())) << "the program file is still there";
  EXPECT_FALSE(uninstall_value("DisplayName")) << "the entry is still there";
  EXPECT_EQ(slurp(settings_file), settings_text) << "the settings changed";
  EXPECT_TRUE(platform::file_attributes(data_dir() + "\\stats.sqlite")) << "the history is gone";
}

}  // namespace
}  // namespace morvane::testing
