/*
 * Turns the shell's calls into calls on the desktop loop, which does the window, tray and task
 * work, and records the window and tray actions. create_main_window() copies the stored
 * configuration into a look and notes whether a window came of it; show_main_window() depends on
 * that note, so it has to run afterwards to show a window.
 */
#include "shell/window_shell.h"

#include "core/data_dir.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/observe.h"

namespace morvane::shell {

namespace {

// The web view's own folder below LOCALAPPDATA, beside the program's data
// there; none when the variable is unusable (the backend's default then).
std::string browser_data_folder() {
  auto local = platform::env_nonempty("LOCALAPPDATA");
  if (!local) return "";
  // With LOCALAPPDATA set to C:\L this is C:\L, then the maker's folder, then the program's, and
  // "WebView2" is added below.
  const std::string ours = platform::path_join(platform::path_join(*local, kDataFolderMaker), kDataFolderName);
  return platform::path_join(ours, "WebView2");
}

}  // namespace

WindowShell::WindowShell(std::unique_ptr<platform::DesktopLoop> desktop, const AppContext& ctx)
    : desktop_(std::move(desktop)), window_(ctx.main_window), icon_(ctx.window_icon) {}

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
  look.icon = icon_;
  look.browser_data_folder = browser_data_folder();
  auto made = desktop_->create_window(look, std::move(on_close_request));
  // After a failure this stays false, and each later show opens the page through open_page_
  // instead, if one is set.
  window_made_ = made.has_value();
  return made;
}

void WindowShell::show_main_window() {
  if (window_made_) desktop_->show_window();
  else if (open_page_) open_page_();
  // Recorded on both ways, and even when there is neither a window nor a callback.
  platform::observe_window(window_.label, "show");
  platform::observe_window(window_.label, "focus");
}

void WindowShell::hide_main_window() {
  desktop_->hide_window();
  platform::observe_window(window_.label, "hide");
}

std::expected<void, std::string> WindowShell::create_tray(Tray tray) {
  platform::TrayLook look{"main", tray.tooltip, icon_, {}};
  for (auto& item : tray.items) look.items.push_back({item.id, item.text});
  auto r = desktop_->create_tray(look, std::move(tray.on_menu));
  // Only a tray that was really made is recorded; an error just goes back to the caller.
  if (r) platform::observe_tray("created");
  return r;
}

void WindowShell::post(std::function<void()> task) { desktop_->post(std::move(task)); }

void WindowShell::exit(int code) { desktop_->quit(code); }

int WindowShell::run_event_loop() { return desktop_->run(); }

}  // namespace morvane::shell
