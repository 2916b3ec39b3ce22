// The shell where a screen exists: the desktop's main loop on the main
// thread, the main window showing our page from the bridge, and the tray.
// Window and tray actions are also recorded in actions.log, as the headless
// shell records them, so scripts see the same lines either way.
#pragma once

#include <memory>

#include "platform/desktop_loop.h"
#include "shell/app.h"
#include "shell/app_context.h"

namespace morvane::shell {

class WindowShell : public App {
 public:
  WindowShell(std::unique_ptr<platform::DesktopLoop> desktop, const AppContext& ctx);

  // Creates the main window, hidden, loading `page_url`; a close request
  // asks `on_close_request` (true: keep the window). When it fails the
  // shell goes on without a window (the tray stays).
  std::expected<void, std::string> create_main_window(const std::string& page_url, const std::string& origin,
                                                      std::function<bool()> on_close_request);
  // Without a main window, how showing it opens the page instead (the
  // user's default browser); main thread, before the loop runs.
  void open_page_with(std::function<void()> open_page) { open_page_ = std::move(open_page); }

  void show_main_window() override;
  void hide_main_window() override;
  std::expected<void, std::string> create_tray(Tray tray) override;
  void post(std::function<void()> task) override;
  void exit(int code) override;

  int run_event_loop();

 private:
  std::unique_ptr<platform::DesktopLoop> desktop_;
  WindowConfig window_;
  std::optional<platform::RgbaPicture> icon_;
  bool window_made_ = false;
  std::function<void()> open_page_;  // main thread only
};

}  // namespace morvane::shell
