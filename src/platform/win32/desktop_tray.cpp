// The tray icon of platform/desktop_loop.h on Win32: Shell_NotifyIconW
// (NIM_ADD, NIM_SETVERSION with NOTIFYICON_VERSION_4, NIM_DELETE; through
// tray_calls.h), offered again on SetTimer while refused, the picture made an
// icon by win32/icon_picture.h, and a popup menu with CreatePopupMenu and
// TrackPopupMenuEx.
#include "platform/win32/desktop_tray.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/stdio.h"
#include "platform/win32/icon_picture.h"
#include "platform/win32/os_error.h"
#include "platform/win32/tray_calls.h"
#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

namespace {

NOTIFYICONDATAW icon_data(HWND owner) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = owner;
  nid.uID = kTrayIconId;
  return nid;
}

}  // namespace

Tray::Tray(HWND owner, const TrayLook& look, std::function<void(const std::string&)> on_menu)
    : owner_(owner), look_(look), on_menu_(std::move(on_menu)) {}

std::expected<std::unique_ptr<Tray>, std::string> Tray::create(HWND owner, const TrayLook& look,
                                                                std::function<void(const std::string&)> on_menu) {
  std::unique_ptr<Tray> tray(new Tray(owner, look, std::move(on_menu)));
  tray->menu_ = CreatePopupMenu();
  if (!tray->menu_) return std::unexpected(last_os_error().text());
  for (std::size_t i = 0; i < look.items.size(); ++i) {
    if (!AppendMenuW(tray->menu_, MF_STRING, i + 1, wide(look.items[i].text).c_str()))
      return std::unexpected(last_os_error().text());
  }
  // The item a left click chooses is shown as the default (bold).
  if (!look.items.empty()) SetMenuDefaultItem(tray->menu_, 1, FALSE);
  // The shell scales the picture to the notification area's size. No
  // picture, or one that cannot be made an icon: the icon has none.
  if (look.icon) tray->icon_ = icon_from_picture(*look.icon);
  tray->add_or_retry();
  return tray;
}

Tray::~Tray() {
  KillTimer(owner_, kTrayRetryTimer);
  NOTIFYICONDATAW nid = icon_data(owner_);
  tray_sys_calls().Shell_NotifyIconW(NIM_DELETE, &nid);
  if (menu_) DestroyMenu(menu_);
  if (icon_) DestroyIcon(icon_);
}

bool Tray::add() {
  NOTIFYICONDATAW nid = icon_data(owner_);
  nid.uFlags = NIF_MESSAGE | NIF_TIP | NIF_SHOWTIP | (icon_ ? NIF_ICON : 0u);
  nid.uCallbackMessage = kTrayMessage;
  nid.hIcon = icon_;
  const std::wstring tip = wide(look_.tooltip);
  const std::size_t n = std::min(tip.size(), std::size(nid.szTip) - 1);  // longer tooltips are cut
  std::copy_n(tip.begin(), n, nid.szTip);
  if (!tray_sys_calls().Shell_NotifyIconW(NIM_ADD, &nid)) return false;
  nid.uVersion = NOTIFYICON_VERSION_4;
  version_4_ = tray_sys_calls().Shell_NotifyIconW(NIM_SETVERSION, &nid) != FALSE;
  return true;
}

void Tray::add_or_retry() {
  KillTimer(owner_, kTrayRetryTimer);
  added_ = add();
  if (added_) {
    next_pause_ = kTrayFirstRetry;
    return;
  }
  const OsError refused = last_os_error();
  if (!std::exchange(told_refusal_, true))
    error_output_line("the notification area refused the tray icon, offering it again: " + refused.text());
  // A timer that cannot be set leaves the icon to the next TaskbarCreated.
  SetTimer(owner_, kTrayRetryTimer, static_cast<UINT>(next_pause_.count()), nullptr);
  next_pause_ = std::min(next_pause_ * 2, kTrayLastRetry);
}

void Tray::add_again() {
  // The new taskbar has none of the old one's icons; should ours be there
  // still, it goes first, as NIM_ADD refuses an icon that exists.
  NOTIFYICONDATAW nid = icon_data(owner_);
  tray_sys_calls().Shell_NotifyIconW(NIM_DELETE, &nid);
  next_pause_ = kTrayFirstRetry;
  add_or_retry();
}

void Tray::on_retry_timer() {
  if (!added_) add_or_retry();
}

void Tray::on_message(WPARAM wparam, LPARAM lparam) {
  if (version_4_) {
    // The event in the low word of lparam, the anchor point in wparam. A left
    // click also sends WM_LBUTTONUP before NIN_SELECT; only the latter counts.
    const UINT event = LOWORD(lparam);
    if (event == NIN_SELECT || event == NIN_KEYSELECT) choose(0);
    if (event == WM_CONTEXTMENU) show_menu(POINT{GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)});
    return;
  }
  // A shell without version 4 sends the mouse message alone.
  const UINT event = static_cast<UINT>(lparam);
  if (event == WM_LBUTTONUP) choose(0);
  if (event == WM_RBUTTONUP) {
    POINT at{};
    GetCursorPos(&at);
    show_menu(at);
  }
}

void Tray::show_menu(POINT at) {
  // The menu closes when the user clicks elsewhere only if our window is in
  // the foreground while it shows, and the posted WM_NULL lets the menu's
  // loop end cleanly once it has (both as Windows documents for tray menus).
  SetForegroundWindow(owner_);
  const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  const BOOL chosen = TrackPopupMenuEx(menu_, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_BOTTOMALIGN | align,
                                       at.x, at.y, owner_, nullptr);
  PostMessageW(owner_, WM_NULL, 0, 0);
  if (chosen > 0) choose(static_cast<std::size_t>(chosen) - 1);
}

void Tray::choose(std::size_t index) {
  if (index < look_.items.size() && on_menu_) on_menu_(look_.items[index].id);
}

}  // namespace morvane::platform::win32
