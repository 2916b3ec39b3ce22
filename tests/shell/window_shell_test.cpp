// The window shell over a desktop whose main window cannot be made (the
// Windows build has no WebView2): the shell goes on with its loop and tray,
// and showing the main window opens the page the other way instead.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop_loop.h"
#include "shell/window_shell.h"
#include "support/case_name.h"
#include "support/test_world.h"

namespace morvane::shell {
namespace {

// The platform's desktop as the shell sees it, with the window's creation
// answered as the test says.
class DesktopDouble final : public platform::DesktopLoop {
 public:
  DesktopDouble(bool window_made, std::vector<std::string>& calls) : window_made_(window_made), calls_(calls) {}
  void post(std::function<void()> task) override { task(); }
  int run() override { return 0; }
  void quit(int) override {}
  std::expected<void, std::string> create_window(const platform::WindowLook&, std::function<bool()>) override {
    if (window_made_) return {};
    return std::unexpected(std::string("the WebView2 window is not available in this build"));
  }
  void show_window() override { calls_.push_back("show_window"); }
  void hide_window() override { calls_.push_back("hide_window"); }
  std::expected<void, std::string> create_tray(const platform::TrayLook&,
                                               std::function<void(const std::string&)>) override {
    return {};
  }

 private:
  bool window_made_;
  std::vector<std::string>& calls_;
};

struct ShowCase {
  const char* name;
  bool window_made;
  std::vector<std::string> after_two_shows;
};
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class WindowShellShow : public ::testing::TestWithParam<ShowCase> {};

TEST_P(WindowShellShow, ShowsTheWindowOrOpensThePageInstead) {
  morvane::testing::TestWorld world;
  std::vector<std::string> calls;
  AppContext ctx;
  WindowShell shell(std::make_unique<DesktopDouble>(GetParam().window_made, calls), ctx);
  shell.open_page_with([&] { calls.push_back("open_page"); });
  auto made = shell.create_main_window("http://127.0.0.1:1/#token=t", "http://127.0.0.1:1", [] { return true; });
  EXPECT_EQ(made.has_value(), GetParam().window_made);
  EXPECT_TRUE(shell.create_tray({"Морвейн", {{"open", "Открыть"}}, [](const std::string&) {}}));
  shell.show_main_window();
  shell.show_main_window();
  EXPECT_EQ(calls, GetParam().after_two_shows);
}

INSTANTIATE_TEST_SUITE_P(, WindowShellShow,
                         ::testing::Values(ShowCase{"WithWindow", true, {"show_window", "show_window"}},
                                           ShowCase{"WithoutWindow", false, {"open_page", "open_page"}}),
                         morvane::testing::CaseName());

}  // namespace
}  // namespace morvane::shell
