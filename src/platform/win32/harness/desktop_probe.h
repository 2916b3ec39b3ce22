// What the tests of the Win32 desktop do to it from outside, as Windows or a
// user would: the session's end sent to this process's loop window, where
// the tray icon and the open tray menu's items are on the screen, and the
// taskbar that refuses icons, loses them and announces itself again.
// Built into the harness library (win32/harness/), which no product links.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/app_icon.h"

namespace morvane::platform::win32 {

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int center_x() const { return (left + right) / 2; }
  int center_y() const { return (top + bottom) / 2; }
};

// WM_QUERYENDSESSION to this process's loop window, from the calling thread
// (not the loop's): true when the window lets the session end. None when
// this process has no loop window.
std::optional<bool> send_query_end_session();
// WM_ENDSESSION (ending: the session ends; false: the end was called off);
// returns once the window has handled it. False without a loop window.
bool send_end_session(bool ending);

// The icon the tray makes of `picture`, read back through its bitmaps as
// the default window icon is read; none when the tray makes no icon of it.
std::optional<RgbaPicture> tray_icon_picture(const RgbaPicture& picture);
// What the screen shows inside `rect` (BitBlt of the screen's DC), opaque.
std::optional<RgbaPicture> screen_picture(const ScreenRect& rect);

// Shell_NotifyIconGetRect of this process's tray icon; none when the shell
// cannot tell. Wine 8 does not implement the call (E_NOTIMPL): there the
// answer is the first place of wine's own tray window, which is this icon's
// while no other program shows one.
std::optional<ScreenRect> tray_icon_rect();
// The item (0 first) of the popup menu this process shows now; none while
// no menu shows.
std::optional<ScreenRect> open_menu_item_rect(int index);

// The same for another process (a program the test started): its tray icon,
// and the item of the popup menu it shows now, `item_count` items of one
// line each, found by their share of the menu's window (another process's
// menu cannot be asked for its items' places).
std::optional<ScreenRect> tray_icon_rect_of(int process_id);
std::optional<ScreenRect> open_menu_item_rect_of(int process_id, int index, int item_count);
// The session's end as Windows sends it to the process's loop window
// (WM_QUERYENDSESSION, then WM_ENDSESSION ending, not awaited). False
// without such a window.
bool send_end_session_to(int process_id);

// The loop window of that process, as a number that outlives it (none when
// it has none), and whether the notification area still holds an icon of
// that window: NIM_MODIFY that changes nothing, which the shell answers TRUE
// only for an icon it has. An icon of a process that ended without taking it
// away stays there (on Windows until the pointer passes over it).
std::optional<std::uintptr_t> loop_window_of(int process_id);
bool tray_holds_icon_of(std::uintptr_t window);

// Puts this process on the session's desktop for as long as it runs, as
// Windows keeps the desktop for the whole session. Wine ends the desktop's
// process (explorer.exe /desktop) once no other process is on it, and starts
// it again for the next program: a program that makes its first window while
// the desktop ends gets none. False when there is no desktop to join.
bool stay_on_desktop();

// What Explorer does to the tray when it starts or restarts: it broadcasts
// the registered message "TaskbarCreated" to every top-level window (a
// message-only window does not hear it).
void broadcast_taskbar_created();
// The icon of that process's loop window taken out of the notification area
// (NIM_DELETE), as an Explorer that ends loses every icon. False without
// such a window, or when the shell had no such icon.
bool remove_tray_icon_of(int process_id);

// While one lives, the tray of this process finds its NIM_ADD refused (FALSE,
// ERROR_TIMEOUT, as the shell answers before its taskbar exists) the first
// `refusals` times, and the later ones handed to the shell; it counts both.
// Made before the tray and kept until its loop has ended (the table it
// replaces is not locked).
class TrayRefusals {
 public:
  explicit TrayRefusals(int refusals);
  ~TrayRefusals();
  TrayRefusals(const TrayRefusals&) = delete;
  TrayRefusals& operator=(const TrayRefusals&) = delete;

  int refused() const;
  int taken() const;  // NIM_ADDs the shell took
};

}  // namespace morvane::platform::win32
