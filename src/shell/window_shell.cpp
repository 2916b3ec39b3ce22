#include "shell/window_shell.h"

#include "platform/desktop.h"

namespace morvane::shell {

WindowShell::WindowShell(std::unique_ptr<platform::DesktopLoop> desktop, const AppContext& ctx)
    : desktop_(std::move(desktop)), window_(ctx.main_window), icon_png_(ctx.window_icon_png) {}

std::expected<void, std::string> WindowShell::create_main_window(const std::string& page_url,
                                                                 const std::string& origin,
                                                                 std::function<bool()> on_close_request) {
  platform::WindowLook look;
  look.title = window_.title;
  look.width = window_.width;
  look.height = window_.height;
  look.min_width = window_.min_width;
  look.min_height = window_.min_height;
  look.resizable = window_.resizable;
  look.centered = window_.centered;
  look.light_theme = window_.light_theme;
  look.url = page_url;
  look.allowed_origin = origin;
  look.icon_png = icon_png_;
  return desktop_->create_window(look, std::move(on_close_request));
}

void WindowShell::show_main_window() {
  desktop_->show_window();
  platform::window_action(window_.label, "show");
  platform::window_action(window_.label, "focus");
}

void WindowShell::hide_main_window() {
  desktop_->hide_window();
  platform::window_action(window_.label, "hide");
}

std::expected<void, std::string> WindowShell::create_tray(Tray tray) {
  platform::TrayLook look{"main", tray.tooltip, icon_png_, {}};
  for (auto& item : tray.items) look.items.push_back({item.id, item.text});
  auto r = desktop_->create_tray(look, std::move(tray.on_menu));
  if (r) platform::tray_action("created");
  return r;
}

void WindowShell::post(std::function<void()> task) { desktop_->post(std::move(task)); }

void WindowShell::exit(int code) { desktop_->quit(code); }

int WindowShell::run_event_loop() { return desktop_->run(); }

}  // namespace morvane::shell
