// The tray icon of the Win32 desktop (desktop_loop.cpp): Shell_NotifyIconW
// with NOTIFYICON_VERSION_4 on the loop's hidden window, and its popup menu.
// An icon the shell refuses (at logon the taskbar may not exist yet) is
// offered again on a timer of that window, and whenever the taskbar
// announces itself (TaskbarCreated: Explorer started or restarted).
// Private to the win32 backend and its tests.
#pragma once

#include <windows.h>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/desktop_loop.h"

namespace morvane::platform::win32 {

// The loop's hidden window class and the messages it takes besides the
// system's: the tray's callback, the wake-up for posted tasks.
inline constexpr wchar_t kDesktopWindowClass[] = L"MorvaneDesktopLoop";
inline constexpr UINT kTaskMessage = WM_APP + 1;
inline constexpr UINT kTrayMessage = WM_APP + 2;
// The one icon of the loop's window.
inline constexpr UINT kTrayIconId = 1;
// The loop window's timer that offers a refused icon again.
inline constexpr UINT_PTR kTrayRetryTimer = 1;
// The pauses between those offers: doubled after each refusal, up to the
// last, which then repeats until the shell takes the icon.
inline constexpr std::chrono::milliseconds kTrayFirstRetry{1000};
inline constexpr std::chrono::milliseconds kTrayLastRetry{60000};

class Tray {
 public:
  // Makes the menu and adds the icon to the notification area; `owner`
  // receives kTrayMessage, and kTrayRetryTimer while the shell refuses the
  // icon. Fails only when the menu cannot be made.
  static std::expected<std::unique_ptr<Tray>, std::string> create(
      HWND owner, const TrayLook& look, std::function<void(const std::string&)> on_menu);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // A kTrayMessage: the left click chooses the first item, the context-menu
  // request (right click, Shift+F10, the menu key) opens the menu.
  void on_message(WPARAM wparam, LPARAM lparam);
  // The taskbar was (re)created (explorer restarted): the icon is added again.
  void add_again();
  // kTrayRetryTimer fired: the refused icon is offered again.
  void on_retry_timer();
  // Whether the shell has taken the icon (since the last TaskbarCreated).

 private:
  Tray(HWND owner, const TrayLook& look, std::function<void(const std::string&)> on_menu);
  bool add();
  // Adds the icon; when the shell refuses it, the timer asks again after the
  // next pause.
  void add_or_retry();
  void show_menu(POINT at);
  void choose(std::size_t index);

  HWND owner_;
  TrayLook look_;
  std::function<void(const std::string&)> on_menu_;
  HICON icon_ = nullptr;  // made from the look's picture; none: the icon shows no picture
  HMENU menu_ = nullptr;
  bool version_4_ = false;  // the shell took NOTIFYICON_VERSION_4
  bool added_ = false;
  std::chrono::milliseconds next_pause_ = kTrayFirstRetry;
  bool told_refusal_ = false;  // the first refusal went to the error output
};

}  // namespace morvane::platform::win32
