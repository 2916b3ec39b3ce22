// The Win32 tray icon against real Win32 (under wine, with a display, in
// CI): the icon in the notification area, clicks of the X server's mouse as a
// user makes them, the menu and its items, and quit from the menu; an icon
// the shell refuses at first, and one the taskbar loses when Explorer
// restarts.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop_or_skip.h"
#include "platform/app_icon.h"
#include "platform/desktop_loop.h"
#include "platform/file_lock.h"
#include "platform/fs.h"
#include "platform/harness.h"
#include "platform/process.h"
#include "platform/win32/harness/desktop_probe.h"
#include "platform/win32/harness/wine.h"
#include "support/build_tree.h"
#include "support/case_name.h"
#include "support/eventually.h"
#include "support/wait_limits.h"

namespace morvane::platform {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::wait_limit;

// The notification area is the machine's: the test processes that run side
// by side put their icons there one at a time, so that a click meets the
// icon of the test that makes it.
std::unique_ptr<FileLock> tray_turn() {
  auto lock = lock_file_exclusive(testing::binary_dir() + "/tray-tests.lock");
  return lock ? std::move(*lock) : nullptr;
}

// The program's own icon, from the resources this test program carries.
std::optional<RgbaPicture> app_icon() { return load_app_icon(); }

TrayLook main_tray(std::optional<RgbaPicture> icon) {
  return TrayLook{"main", "Морвейн — слушает сканер", std::move(icon),
                  {{"open", "Открыть «Морвейн»"}, {"quit", "Выход"}}};
}

struct LookCase {
  const char* name;
  std::optional<RgbaPicture> icon;
  std::string tooltip;
};
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class Win32TrayLooks : public ::testing::TestWithParam<LookCase> {};

// Every look makes an icon: without a picture, or with one that cannot be
// made an icon, it shows none; a tooltip past the shell's 127 characters is cut.
TEST_P(Win32TrayLooks, MakeAnIcon) {
  auto turn = tray_turn();
  OPEN_DESKTOP_OR_SKIP(desktop);
  TrayLook look = main_tray(GetParam().icon);
  look.tooltip = GetParam().tooltip;
  auto made = desktop->create_tray(look, [](const std::string&) {});
  ASSERT_TRUE(made) << made.error();
  EXPECT_TRUE(win32::send_query_end_session().has_value());  // the loop's window stands
}

INSTANTIATE_TEST_SUITE_P(, Win32TrayLooks,
                         ::testing::Values(LookCase{"AppIcon", app_icon(), "Морвейн — слушает сканер"},
                                           LookCase{"NoPicture", std::nullopt, "Морвейн"},
                                           LookCase{"BytesShortOfSize", RgbaPicture{32, 32, {1, 2, 3, 4}}, "Морвейн"},
                                           LookCase{"LongTooltip", app_icon(), std::string(300, 'x')},
                                           LookCase{"EmptyTooltip", app_icon(), ""}),
                         testing::CaseName());

// The icon holds the picture pixel for pixel, its partly transparent edge
// included; a picture whose bytes do not match its size makes no icon.
TEST(Win32TrayIcon, ThePictureBecomesTheIconPicture) {
  auto icon = app_icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(win32::tray_icon_picture(*icon), icon);
  RgbaPicture cut = *icon;
  cut.rgba.resize(cut.rgba.size() - 4);
  EXPECT_EQ(win32::tray_icon_picture(cut), std::nullopt);
  EXPECT_EQ(win32::tray_icon_picture(RgbaPicture{}), std::nullopt);
}

// xdotool moves and clicks the X server's pointer: the clicks reach wine's
// tray window as a user's would. Wine starts a program of the machine it runs
// on through CreateProcessW (but passes it no pipe: its output is not seen).
bool x_click(int x, int y, int button) {
  auto r = run_process("/usr/bin/xdotool",
                       {"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)}, "");
  return r && r->exit_code == 0;
}

TEST(Win32TrayIcon, ALeftClickChoosesTheFirstItemAndTheMenuChoosesAnyItem) {
  if (!win32::running_under_wine() || !file_attributes("/usr/bin/xdotool"))
    GTEST_SKIP() << "the clicks come from xdotool on the X display that wine draws on";
  auto turn = tray_turn();
  OPEN_DESKTOP_OR_SKIP(desktop);
  std::mutex mutex;
  std::vector<std::string> chosen;
  auto made = desktop->create_tray(main_tray(app_icon()), [&](const std::string& item) {
    {
      std::lock_guard lock(mutex);
      chosen.push_back(item);
    }
    if (item == "quit") desktop->quit(0);
  });
  ASSERT_TRUE(made) << made.error();
  auto chosen_count = [&] {
    std::lock_guard lock(mutex);
    return chosen.size();
  };

  struct Driver {
    std::optional<win32::ScreenRect> icon, item;
    bool left = false, right = false, picked = false;
  } seen;
  std::thread user([&] {
    (void)eventually([&] { return (seen.icon = win32::tray_icon_rect()).has_value(); }, wait_limit(30s), 50ms);
    if (!seen.icon) return desktop->quit(1);
    seen.left = x_click(seen.icon->center_x(), seen.icon->center_y(), 1);
    if (!seen.left || !eventually([&] { return chosen_count() == 1; }, wait_limit(30s))) return desktop->quit(2);
    seen.right = x_click(seen.icon->center_x(), seen.icon->center_y(), 3);
    (void)eventually([&] { return (seen.item = win32::open_menu_item_rect(1)).has_value(); }, wait_limit(30s), 50ms);
    if (!seen.item) return desktop->quit(3);
    seen.picked = x_click(seen.item->center_x(), seen.item->center_y(), 1);
    if (!seen.picked || !eventually([&] { return chosen_count() == 2; }, wait_limit(30s))) return desktop->quit(4);
  });
  const int code = desktop->run();
  user.join();
  EXPECT_TRUE(seen.icon) << "the icon is not in the notification area";
  EXPECT_TRUE(seen.left);
  EXPECT_TRUE(seen.item) << "no menu opened on the right click";
  EXPECT_TRUE(seen.picked);
  // The left click sends WM_LBUTTONUP and NIN_SELECT: "open" once, and the
  // right click's menu (WM_CONTEXTMENU) chose "quit", which ended the loop.
  EXPECT_EQ(chosen, (std::vector<std::string>{"open", "quit"}));
  EXPECT_EQ(code, 0);
}

// At logon the shell refuses icons until its taskbar exists: the tray is
// made all the same, and the icon is offered again after growing pauses
// (1 s, then 2 s) until the shell takes it. Explorer's restart loses it, and
// its TaskbarCreated broadcast brings it back. The loop's end takes it away.
TEST(Win32TrayIcon, ARefusedIconIsOfferedAgainAndComesBackAfterExplorerRestarts) {
  auto turn = tray_turn();
  OPEN_DESKTOP_OR_SKIP(desktop);
  win32::TrayRefusals refusals(2);
  auto made = desktop->create_tray(main_tray(app_icon()), [](const std::string&) {});
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(refusals.refused(), 1);
  EXPECT_EQ(refusals.taken(), 0);

  struct Seen {
    bool offered_again = false, removed = false, back = false;
  } seen;
  std::thread taskbar([&] {
    seen.offered_again = eventually([&] { return refusals.taken() == 1; }, wait_limit(30s), 50ms);
    seen.removed = seen.offered_again && win32::remove_tray_icon_of(current_process_id());
    if (seen.removed) win32::broadcast_taskbar_created();
    seen.back = seen.removed && eventually([&] { return refusals.taken() == 2; }, wait_limit(30s), 50ms);
    desktop->quit(0);
  });
  EXPECT_EQ(desktop->run(), 0);
  taskbar.join();
  // The loop's end takes the icon away: the process may end next.
  auto window = win32::loop_window_of(current_process_id());
  ASSERT_TRUE(window);
  EXPECT_FALSE(win32::tray_holds_icon_of(*window)) << "the icon outlives the loop";
  EXPECT_TRUE(seen.offered_again) << "the refused icon was not offered again";
  EXPECT_EQ(refusals.refused(), 2);
  EXPECT_TRUE(seen.removed) << "the shell had not taken the icon";
  EXPECT_TRUE(seen.back) << "TaskbarCreated did not bring the icon back";
}

}  // namespace
}  // namespace morvane::platform
