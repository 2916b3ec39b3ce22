// The desktop where a screen exists: the main loop that owns the windows, the
// main window showing our page, and the tray icon with its menu. On Windows
// this is the message loop, a WebView2 window and Shell_NotifyIcon; the posix
// backend uses GTK 3, WebKitGTK 4.1 and libayatana-appindicator.
//
// Everything except post() and quit() must be called on the loop's thread
// (the thread that called open_desktop()).
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app_icon.h"

namespace morvane::platform {

struct WindowLook {
  std::string title;
  int width = 0, height = 0;          // logical pixels
  int min_width = 0, min_height = 0;
  bool resizable = true;
  bool centered = true;
  bool light_theme = true;            // whatever the system's theme is
  std::string url;                    // the page to load
  // Navigation stays inside this origin ("http://127.0.0.1:PORT"): links to
  // elsewhere, new windows and dropped files never replace our page.
  std::string allowed_origin;
  std::optional<RgbaPicture> icon;  // none: the system's default
  // The browser engine's data folder (cookies, caches): a folder of the
  // user's own, "%LOCALAPPDATA%\\...". WebView2 otherwise puts it beside the
  // executable, which fails under Program Files; the WebKitGTK view on
  // posix keeps WebKit's per-user default and ignores it. "": the backend's default.
  std::string browser_data_folder;
};

struct TrayLook {
  std::string id;
  std::string tooltip;
  std::optional<RgbaPicture> icon;  // none: an icon without a picture
  struct Item {
    std::string id, text;
  };
  std::vector<Item> items;
};

class DesktopLoop {
 public:
  virtual ~DesktopLoop() = default;

  // From any thread: runs `task` on the loop's thread.
  virtual void post(std::function<void()> task) = 0;
  // Runs the loop until quit(); answers its code.
  virtual int run() = 0;
  // From any thread.
  virtual void quit(int code) = 0;

  // Creates the main window hidden. `on_close_request` answers true to keep
  // the window (the close is cancelled). The web view inside may come later
  // than the window: WebView2 creates it asynchronously (retrying while the
  // data folder is busy) and loads `url` once it exists; when it cannot be
  // created (WebView2 is not installed, the folder is unusable) the window
  // stays without a page and the error is written to the error output; it is
  // never a crash. An error here means the window itself could not be made.
  virtual std::expected<void, std::string> create_window(const WindowLook& look,
                                                         std::function<bool()> on_close_request) = 0;
  // Restores it from minimized, shows it, gives it the focus.
  virtual void show_window() = 0;
  virtual void hide_window() = 0;

  // Puts the icon with its menu into the notification area. Where the
  // notification area is not there yet (Windows at logon, before Explorer's
  // taskbar exists) the icon follows once it is: offered again at growing
  // intervals and when the taskbar announces itself, as after an Explorer
  // restart. An error means the tray cannot be made at all; the program
  // then runs on without it.
  virtual std::expected<void, std::string> create_tray(const TrayLook& look,
                                                       std::function<void(const std::string& item)> on_menu) = 0;
};

// The desktop when a display exists (DISPLAY or WAYLAND_DISPLAY on posix) and can
// be opened; none otherwise (the program then runs headless).
std::unique_ptr<DesktopLoop> open_desktop();

}  // namespace morvane::platform
