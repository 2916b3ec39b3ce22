// The whole update road as a user's computer takes it: the installed program
// (the update test's, which trusts the test vendor) runs from the autostart
// entry; the vendor (with_vendor) offers the next version as a setup program
// made by the same script from a marked copy of the program, signed with the
// test key. The program downloads and verifies it; install_update starts it
// with "/S /UPDATE /R /ARGS --autostart" and ends with 0; the setup program
// waits for it to end, replaces the file in place (moving aside the old one,
// which the browser's host still runs from) and starts it again hidden, where
// it answers a new host. The old program's tray icon went with it.
#include <gtest/gtest.h>

#include "ozon/extension_id.h"
#include "platform/fs.h"
#include "platform/harness.h"
#include "platform/win32/harness/desktop_probe.h"
#include "platform/win32/harness/process_probe.h"
#include "setup_fixture.h"
#include "support/eventually.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

// The check's answer as a JSON value (the command answers its JSON text).
nlohmann::json check_result(const nlohmann::json& answer) {
  if (!answer.contains("ok")) return nullptr;
  const auto& ok = answer["ok"];
  return ok.is_string() ? nlohmann::json::parse(ok.get<std::string>(), nullptr, false) : ok;
}

TEST_F(WindowsSetup, AnUpdateReplacesTheRunningProgramInPlaceAndStartsItAgainHidden) {
  auto endpoint = platform::env_nonempty("MORVANE_TEST_UPDATE_ENDPOINT");
  ASSERT_TRUE(endpoint) << "the test vendor runs beside this test (with_vendor)";
  platform::env_set("MORVANE_UPDATE_URL", *endpoint);
  ASSERT_EQ(run_setup(update_test_setup(), "/S"), std::optional<std::uint32_t>(0));
  const std::string offered = slurp(staged_program(offered_setup()));
  ASSERT_FALSE(offered.empty());
  ASSERT_NE(slurp(installed_program()), offered);

  // At logon, from the autostart entry: in the tray, no page. The user opens
  // it from the Start menu, which hands over to it, and it opens its page.
  auto started = platform::start_process(installed_program(), {"--autostart"});
  ASSERT_TRUE(started) << started.error().text();
  program_ = std::move(*started);
  ASSERT_TRUE(platform::pipe_wait_instance(ozon::kPipeName, wait_limit(60s))) << "the program did not come up";
  start_from_shortcut();
  take_page();
  // The browser's extension is connected: its host runs from the installed
  // file, and goes on running from it through the update.
  auto host = platform::win32::start_process_keeping_input(installed_program(), {"--native-messaging-host"});
  ASSERT_TRUE(host) << host.error().text();

  // The check at start found the offer and the download ran: once the
  // verified file is saved, a check reports it ready.
  const std::string saved = data_dir() + "\\update-" MORVANE_OFFERED_VERSION ".bin";
  ASSERT_TRUE(eventually([&] { return platform::file_attributes(saved).has_value(); }, wait_limit(120s), 100ms))
      << "no verified download: " << invoke("get_state").dump();
  nlohmann::json update;
  EXPECT_TRUE(eventually(
      [&] { return (update = check_result(invoke("check_update"))).is_object() && update["ready"] == true; },
      wait_limit(30s), 200ms))
      << update.dump();
  EXPECT_EQ(update["version"], MORVANE_OFFERED_VERSION);

  // A successful installation never answers: the program ends with 0, as
  // its "Выход" ends it, taking its icon out of the notification area.
  std::optional<std::uintptr_t> window;
  ASSERT_TRUE(eventually([&] { return (window = platform::win32::loop_window_of(program_->id())).has_value(); },
                         wait_limit(30s), 50ms));
  ASSERT_TRUE(eventually([&] { return platform::win32::tray_holds_icon_of(*window); }, wait_limit(30s), 50ms))
      << "the program shows no icon in the tray";
  (void)invoke("install_update");
  EXPECT_EQ(wait_for_end(wait_limit(60s)), std::optional<int>(0));
  program_.reset();
  EXPECT_FALSE(platform::win32::tray_holds_icon_of(*window)) << "the ended program's icon stays in the tray";

  EXPECT_TRUE(eventually([&] { return slurp(installed_program()) == offered; }, wait_limit(60s), 200ms))
      << "the installed program is not the offered one";
  EXPECT_FALSE((*host)->wait_for(0ms)) << "the browser's host ended";
  ASSERT_TRUE(follow_installed_program({(*host)->id()})) << "the program did not come back";
  EXPECT_EQ(platform::win32::split_command_line(program_command_line()),
            (std::vector<std::string>{installed_program(), "--autostart"}));
  EXPECT_EQ(uninstall_value("DisplayVersion"), std::optional<std::string>(MORVANE_OFFERED_VERSION));
  EXPECT_EQ(uninstall_value("InstallLocation"), std::optional<std::string>(default_install_dir()));

  nlohmann::json reply;
  (void)eventually(
      [&] {
        reply = host_exchange(installed_program(), {{"type", "ping"}, {"requestId", "p-1"}});
        return reply.value("status", "") == "connected";
      },
      wait_limit(30s), 200ms);
  EXPECT_EQ(reply.value("status", ""), "connected") << reply.dump();
}

}  // namespace
}  // namespace morvane::testing
