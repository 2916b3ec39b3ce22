// The Windows program's tray as a user meets it under wine: the icon in
// wine's notification area with the program's picture, a left click and the
// menu's "open" each hand the shell the page with a new one-time code (which
// the bridge trades once for the launch's token), and the menu's "quit" ends
// the program with code 0.
// Started at logon, before the taskbar takes icons, the program works on
// without its icon and shows it once the taskbar announces itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/harness.h"
#include "platform/registry.h"
#include "platform/registry_text.h"
#include "platform/win32/harness/desktop_probe.h"
#include "program_fixture.h"
#include "support/eventually.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;
using platform::win32::ScreenRect;

// xdotool moves and clicks the X server's pointer: the clicks reach wine's
// tray window as a user's would.
bool x_click(const ScreenRect& at, int button) {
  auto r = platform::run_process(
      "/usr/bin/xdotool",
      {"mousemove", std::to_string(at.center_x()), std::to_string(at.center_y()), "click", std::to_string(button)},
      "");
  return r && r->exit_code == 0;
}

class WindowsProgramTray : public WindowsProgram {
 protected:
  void SetUp() override {
    if (!platform::file_attributes("/usr/bin/xdotool"))
      GTEST_SKIP() << "the clicks come from xdotool on the X display that wine draws on";
    WindowsProgram::SetUp();
  }

  std::optional<ScreenRect> icon() const {
    std::optional<ScreenRect> at;
    (void)eventually([&] { return (at = platform::win32::tray_icon_rect_of(program_->id())).has_value(); },
                     wait_limit(30s), 50ms);
    return at;
  }

  // The right click's menu, and a click on its item (0 "open", 1 "quit").
  bool choose_from_menu(int item) {
    auto at = icon();
    if (!at || !x_click(*at, 3)) return false;
    std::optional<ScreenRect> entry;
    (void)eventually(
        [&] { return (entry = platform::win32::open_menu_item_rect_of(program_->id(), item, 2)).has_value(); },
        wait_limit(30s), 50ms);
    return entry && x_click(*entry, 1);
  }

  // Wine's tray keeps the icon of a program that ended without removing it
  // until a click finds its window gone, and drops it then; without
  // Shell_NotifyIconGetRect the place clicked is the tray's first, which
  // such an icon may hold: the click is repeated until ours answers.
  std::optional<OpenedPage> left_click_opens_page() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      auto at = icon();
      if (!at || !x_click(*at, 1)) return std::nullopt;
      if (auto page = next_opened_page(10s)) return page;
    }
    return std::nullopt;
  }

  // The page opened carries a new code that gives this launch's token.
  void expect_page_with_a_fresh_code(const std::optional<OpenedPage>& page, const char* after) {
    ASSERT_TRUE(page) << after << " opened no page";
    EXPECT_EQ(page->origin, page_.origin) << after;
    EXPECT_NE(page->code, page_.code) << after;
    EXPECT_EQ(trade_code(*page), (std::expected<std::string, std::string>(token_))) << after;
  }
};

TEST_F(WindowsProgramTray, ClicksOpenThePageWithAFreshCodeAndQuitEndsTheProgram) {
  start_program();
  auto state = invoke("get_state");
  ASSERT_TRUE(state.contains("ok")) << state.dump();
  EXPECT_EQ(state["ok"]["version"], "2.1.2");
  // A code is good for one trade.
  EXPECT_FALSE(trade_code(page_).has_value());
  // The start registered the host in the real registry for the three
  // browsers, and wrote no autostart entry, which the settings turn off.
  const std::string manifest = platform::absolute_path(world_.data_dir() + "/ozon-native-host.json");
  for (const char* browser : {"Google\\Chrome", "Yandex\\YandexBrowser", "Microsoft\\Edge"}) {
    auto key = platform::registry_open_key(std::string("Software\\") + browser + "\\NativeMessagingHosts\\ru.tarvik.morvane",
                                           platform::kKeyRead);
    ASSERT_EQ(key.error, platform::kErrorSuccess) << browser;
    EXPECT_EQ(platform::read_registry_string(*key.key, ""), (std::expected<std::string, std::uint32_t>(manifest)))
        << browser;
  }
  auto run = platform::registry_open_key("Software\\Microsoft\\Windows\\CurrentVersion\\Run", platform::kKeyRead);
  if (run.error == platform::kErrorSuccess) {
    EXPECT_FALSE(platform::read_registry_string(*run.key, "Морвейн").has_value());
  }

  ASSERT_TRUE(icon()) << "the icon is not in the notification area";
  // The tray paints a new icon a moment after it appears.
  EXPECT_TRUE(eventually([&] { return tray_icon_shows_program_picture(program_->id()); }, wait_limit(30s), 100ms))
      << "the tray icon does not show the program's picture";
  expect_page_with_a_fresh_code(left_click_opens_page(), "the left click");

  ASSERT_TRUE(choose_from_menu(0)) << "no menu with \"open\" on the right click";
  expect_page_with_a_fresh_code(next_opened_page(), "the menu's \"open\"");

  ASSERT_TRUE(choose_from_menu(1)) << "no menu with \"quit\" on the right click";
  EXPECT_EQ(wait_for_end(wait_limit(30s)), std::optional<int>(0));
  program_.reset();
}

// The tray here is wine's, which takes icons as soon as the program starts:
// the shell's refusal at logon is the program's own test seam
// (MORVANE_TRAY_REFUSED_WHILE), and Explorer's start and restart are its
// TaskbarCreated broadcast and the icon it loses.
TEST_F(WindowsProgramTray, StartedBeforeTheTaskbarItKeepsItsHookAndPipeAndShowsTheIconOnceTheTaskbarComes) {
  const std::string no_taskbar = world_.root() + "/no-taskbar";
  ASSERT_TRUE(platform::write_file(no_taskbar, ""));
  platform::env_set("MORVANE_TRAY_REFUSED_WHILE", no_taskbar);
  const std::string code = "4607123456";
  write_wb_database(accepted_just_now(code, 315));
  start_program();

  // The keyboard hook: a scan prints its cell.
  ASSERT_NO_FATAL_FAILURE(expect_scan_prints(code, "315"));
  // The Ozon pipe: the extension's ping is answered.
  EXPECT_EQ(host_exchange_with_program({{"type", "ping"}, {"requestId", "p-1"}}),
            (nlohmann::json{{"ok", true}, {"replyTo", "p-1"}, {"status", "connected"}, {"version", 1}}));

  // The taskbar comes and announces itself: the icon is there and answers.
  ASSERT_TRUE(platform::remove_file(no_taskbar));
  platform::win32::broadcast_taskbar_created();
  expect_page_with_a_fresh_code(left_click_opens_page(), "the left click once the taskbar came");

  // Explorer restarts: its new taskbar has lost the icon, which comes back.
  ASSERT_TRUE(platform::win32::remove_tray_icon_of(program_->id())) << "the icon was not in the tray";
  platform::win32::broadcast_taskbar_created();
  expect_page_with_a_fresh_code(left_click_opens_page(), "the left click after Explorer's restart");
}

}  // namespace
}  // namespace morvane::testing
