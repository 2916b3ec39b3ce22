// win32/harness/desktop_probe.h: EnumWindows for this process's loop window,
// SendMessageW of the session's end, Shell_NotifyIconGetRect (under wine the
// client area of its tray window), the open menu through its window
// (class "#32768", MN_GETHMENU, GetMenuItemRect), the tray's icon read back
// (win32/icon_picture.h), the screen's pixels (BitBlt), the taskbar's
// broadcast (PostMessageW to HWND_BROADCAST), NIM_DELETE of another process's
// icon, and the refused adds through the tray's call table (tray_calls.h).
#include "platform/win32/harness/desktop_probe.h"

#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <string_view>
#include <utility>

#include "platform/win32/desktop_tray.h"
#include "platform/win32/icon_picture.h"
#include "platform/win32/tray_calls.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/harness/wine.h"

namespace morvane::platform::win32 {

namespace {

// Drives and inspects the desktop side of a process from test code: its loop window, its tray
// icon, its open popup menu and the screen's pixels. Calls that start from a process id find the
// window through window_of, which runs EnumWindows with match over a Search, and answer none or
// false when there is no such window. The shell is asked about an icon by the pair of loop window
// and kTrayIconId. TrayRefusals works apart from that: it swaps one entry of the tray's call table
// and counts in three atomics shared with the replacement function.
struct Search {
  DWORD process_id = 0;
  std::wstring_view class_name;
  bool visible_only = false;
  HWND found = nullptr;
};

// Called by EnumWindows for each top-level window; TRUE goes on to the next, FALSE ends the search
// with the first match in `found`. The cheap process test comes first. The class is compared
// exactly, and the buffer holds 63 characters and a terminator, so a longer class name would
// arrive cut short and not match.
BOOL CALLBACK match(HWND hwnd, LPARAM arg) {
  auto* s = reinterpret_cast<Search*>(arg);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != s->process_id) return TRUE;
  if (s->visible_only && !IsWindowVisible(hwnd)) return TRUE;
  wchar_t name[64] = {};
  const int n = GetClassNameW(hwnd, name, 64);
  if (std::wstring_view(name, static_cast<std::size_t>(n)) != s->class_name) return TRUE;
  s->found = hwnd;
  return FALSE;
}

HWND window_of(DWORD process_id, std::wstring_view class_name, bool visible_only = false) {
  Search s{process_id, class_name, visible_only, nullptr};
  // The result of EnumWindows is no use here: it is FALSE also when match stopped early on a hit.
  // `found` still being null is what tells that nothing matched.
  EnumWindows(match, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND own_window(std::wstring_view class_name, bool visible_only = false) {
  return window_of(GetCurrentProcessId(), class_name, visible_only);
}

ScreenRect of(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

std::optional<bool> send_query_end_session() {
  HWND w = own_window(kDesktopWindowClass);
  if (!w) return std::nullopt;
  // SendMessageW from another thread waits until the window's own thread has handled the message,
  // so the loop must be running and dispatching messages for this to return.
  return SendMessageW(w, WM_QUERYENDSESSION, 0, 0) != FALSE;
}

bool send_end_session(bool ending) {
  HWND w = own_window(kDesktopWindowClass);
  if (!w) return false;
  SendMessageW(w, WM_ENDSESSION, ending ? TRUE : FALSE, 0);
  return true;
}

std::optional<RgbaPicture> tray_icon_picture(const RgbaPicture& picture) {
  UniqueIcon icon(icon_from_picture(picture));
  if (!icon) return std::nullopt;
  return picture_of_icon(icon.get(), picture.width, picture.height);
}

std::optional<RgbaPicture> screen_picture(const ScreenRect& rect) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w < 1 || h < 1) return std::nullopt;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A negative height makes the bitmap top-down, so the first bytes are the top row, as the copy
  // into `rgba` below expects. At 32 bits a pixel the rows have no padding, and w * h * 4 bytes
  // cover the whole picture.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP shot = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!shot) return std::nullopt;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ before = SelectObject(dc, shot);
  const bool copied = BitBlt(dc, 0, 0, w, h, screen, rect.left, rect.top, SRCCOPY) != FALSE;
  // GDI may batch drawing calls; the flush makes sure the BitBlt has reached the bitmap's memory
  // before `bits` is read directly.
  GdiFlush();
  std::optional<RgbaPicture> picture;
  if (copied) {
    picture = RgbaPicture{w, h, {}};
    const auto* bgra = static_cast<const std::uint8_t*>(bits);
    picture->rgba.assign(bgra, bgra + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // The bitmap stores blue, green, red and an unused byte. Swapping the first and third gives
    // red first, so 10 20 30 00 becomes 30 20 10 ff; the fourth byte carries no alpha from the
    // screen and is set to opaque.
    for (std::size_t i = 0; i < picture->rgba.size(); i += 4) {
      std::swap(picture->rgba[i], picture->rgba[i + 2]);
      picture->rgba[i + 3] = 255;
    }
  }
  // The bitmap must be out of the DC before DeleteObject, which fails on one still selected. The
  // failed copy takes this path too, so nothing is left behind.
  SelectObject(dc, before);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DeleteObject(shot);
  return picture;
}

namespace {

std::optional<ScreenRect> tray_icon_rect_for(HWND w) {
  if (!w) return std::nullopt;
  NOTIFYICONIDENTIFIER id{};
  id.cbSize = sizeof id;
  id.hWnd = w;
  id.uID = kTrayIconId;
  RECT r{};
  const HRESULT hr = Shell_NotifyIconGetRect(&id, &r);
  if (SUCCEEDED(hr)) return of(r);
  // Only the missing call under wine leads to the fallback. Any other failure, such as an icon the
  // shell does not know, stays none instead of turning into a guessed place.
  if (hr != E_NOTIMPL || !running_under_wine()) return std::nullopt;
  // Wine's tray without a desktop's own tray (a bare X server): a window
  // whose client area holds the icons in a row, each as wide as it is high.
  HWND tray = FindWindowW(L"__winex11_standalone_tray", nullptr);
  RECT client{};
  if (!tray || !IsWindowVisible(tray) || !GetClientRect(tray, &client)) return std::nullopt;
  POINT origin{0, 0};
  ClientToScreen(tray, &origin);
  // A client rectangle starts at 0,0, so client.bottom is its height and serves as the icon's
  // width as well: origin 100,50 and height 24 give 100,50 to 124,74.
  return ScreenRect{origin.x, origin.y, origin.x + client.bottom, origin.y + client.bottom};
}

}  // namespace

std::optional<ScreenRect> tray_icon_rect() { return tray_icon_rect_for(own_window(kDesktopWindowClass)); }

std::optional<ScreenRect> tray_icon_rect_of(int process_id) {
  return tray_icon_rect_for(window_of(static_cast<DWORD>(process_id), kDesktopWindowClass));
}

bool send_end_session_to(int process_id) {
  HWND w = window_of(static_cast<DWORD>(process_id), kDesktopWindowClass);
  if (!w) return false;
  SendMessageW(w, WM_QUERYENDSESSION, 0, 0);
  // The answer is not awaited: the program may end while it handles it.
  return SendNotifyMessageW(w, WM_ENDSESSION, TRUE, 0) != FALSE;
}

std::optional<ScreenRect> open_menu_item_rect_of(int process_id, int index, int item_count) {
  HWND menu_window = window_of(static_cast<DWORD>(process_id), L"#32768", true);
  RECT r{};
  if (!menu_window || item_count < 1 || !GetWindowRect(menu_window, &r)) return std::nullopt;
  // Items of one line each share the window's height alike; a few pixels of
  // frame above and below move no item's middle out of it.
  const int h = (r.bottom - r.top) / item_count;
  // With a window from 200 to 266 and three items, h is 22 and item 1 spans 222 to 244, its middle
  // at 233.
  return ScreenRect{r.left, r.top + index * h, r.right, r.top + (index + 1) * h};
}

std::optional<ScreenRect> open_menu_item_rect(int index) {
  HWND menu_window = own_window(L"#32768", true);
  if (!menu_window) return std::nullopt;
  auto menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, MN_GETHMENU, 0, 0));
  RECT r{};
  // With no window given, GetMenuItemRect finds the popup's window from the menu handle itself.
  // The rectangle is already in screen coordinates.
  if (!menu || !GetMenuItemRect(nullptr, menu, static_cast<UINT>(index), &r)) return std::nullopt;
  return of(r);
}

bool stay_on_desktop() { return GetDesktopWindow() != nullptr; }

void broadcast_taskbar_created() {
  const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  // Registering the same string gives the same number to every program in the session, which is
  // how the receivers know the message; 0 means registration failed. The message is posted, so
  // windows may handle it after this returns.
  if (message != 0) PostMessageW(HWND_BROADCAST, message, 0, 0);
}

std::optional<std::uintptr_t> loop_window_of(int process_id) {
  HWND w = window_of(static_cast<DWORD>(process_id), kDesktopWindowClass);
  if (!w) return std::nullopt;
  return reinterpret_cast<std::uintptr_t>(w);
}

bool tray_holds_icon_of(std::uintptr_t window) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = reinterpret_cast<HWND>(window);
  nid.uID = kTrayIconId;
  nid.uFlags = 0;
  return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

bool remove_tray_icon_of(int process_id) {
  HWND w = window_of(static_cast<DWORD>(process_id), kDesktopWindowClass);
  if (!w) return false;
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = w;
  nid.uID = kTrayIconId;
  return Shell_NotifyIconW(NIM_DELETE, &nid) != FALSE;
}

namespace {

// Kept at file level because the replacement is a plain function with no object to reach. A second
// TrayRefusals alive at the same time would reset the first one's counts.
std::atomic<int> refusals_left{0};
std::atomic<int> adds_refused{0};
std::atomic<int> adds_taken{0};

BOOL WINAPI refusing_notify_icon(DWORD message, PNOTIFYICONDATAW data) {
  if (message != NIM_ADD) return tray_sys_calls().real().Shell_NotifyIconW(message, data);
  // fetch_sub answers the value before the subtraction: with 2 refusals the adds see 2, 1, 0, so
  // the first two are refused and the third goes to the shell. Later adds push the counter below
  // zero, which still means no refusal.
  if (refusals_left.fetch_sub(1) > 0) {
    ++adds_refused;
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  const BOOL taken = tray_sys_calls().real().Shell_NotifyIconW(message, data);
  // An add the shell itself turns down is counted neither as refused nor as taken.
  if (taken) ++adds_taken;
  return taken;
}

}  // namespace

TrayRefusals::TrayRefusals(int refusals) {
  refusals_left = refusals;
  adds_refused = 0;
  adds_taken = 0;
  // Installed last, so the first call that reaches the replacement finds the counters already set.
  tray_sys_calls().Shell_NotifyIconW = refusing_notify_icon;
}

TrayRefusals::~TrayRefusals() { tray_sys_calls().restore(); }

int TrayRefusals::refused() const { return adds_refused; }
int TrayRefusals::taken() const { return adds_taken; }

}  // namespace morvane::platform::win32
