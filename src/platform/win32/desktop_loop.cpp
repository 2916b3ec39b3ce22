// platform/desktop_loop.h on Win32: the thread's message loop (GetMessageW),
// a hidden top-level window of our own class that takes the posted tasks
// (PostMessageW), the tray's messages and retry timer, TaskbarCreated, the
// session's end (WM_QUERYENDSESSION, WM_ENDSESSION) and a close request from
// another program (WM_CLOSE: the setup program's, or taskkill without /F),
// and the tray of desktop_tray.cpp, whose icon leaves the notification area
// when the loop ends.
// The main window needs WebView2, which this build does not have: it is
// refused, and the shell shows the page elsewhere.
#include "platform/desktop_loop.h"

#include <windows.h>

#include <deque>
#include <mutex>
#include <utility>

#include "platform/stdio.h"
#include "platform/win32/desktop_tray.h"
#include "platform/win32/interrupt.h"
#include "platform/win32/os_error.h"

namespace morvane::platform {

namespace {

using win32::kTaskMessage;
using win32::kTrayMessage;

class Win32Desktop final : public DesktopLoop {
 public:
  static std::expected<std::unique_ptr<Win32Desktop>, std::string> open();
  ~Win32Desktop() override;

  void post(std::function<void()> task) override;
  int run() override;
  void quit(int code) override;

  std::expected<void, std::string> create_window(const WindowLook&, std::function<bool()>) override {
    return std::unexpected(std::string("the WebView2 window is not available in this build"));
  }
  void show_window() override {}  // there is no window to show
  void hide_window() override {}

  std::expected<void, std::string> create_tray(const TrayLook& look,
                                               std::function<void(const std::string&)> on_menu) override;

 private:
  Win32Desktop() = default;
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT msg, WPARAM wparam, LPARAM lparam);
  // Runs the posted tasks in order until none is left; once quit() was
  // called and the last task before it ran, the loop is told to end.
  void run_tasks();
  // The session ends: the program ends as an end request from outside does.
  void end_session();
  // Another program asks the program to end (WM_CLOSE): as the session's
  // end, but nothing needs to have run before the message returns.
  void end_request();
  bool wake();

  HWND hwnd_ = nullptr;
  UINT taskbar_created_ = 0;
  std::unique_ptr<win32::Tray> tray_;

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool woken_ = false;       // a kTaskMessage is on its way
  bool quitting_ = false;    // quit() was called: later tasks are dropped
  bool quit_posted_ = false; // WM_QUIT is in the queue
  int code_ = 0;
};

std::expected<std::unique_ptr<Win32Desktop>, std::string> Win32Desktop::open() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = win32::kDesktopWindowClass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return std::unexpected(win32::last_os_error().text());
  std::unique_ptr<Win32Desktop> desktop(new Win32Desktop());
  // Top-level (not a message-only window): only top-level windows hear the
  // session's end and the taskbar's broadcast. WS_POPUP and never shown.
  SetLastError(0);
  desktop->hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW, win32::kDesktopWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                   nullptr, nullptr, instance, desktop.get());
  if (!desktop->hwnd_) {
    // Wine without a display fails the call without an error code.
    if (GetLastError() == 0) return std::unexpected(std::string("no window can be made here"));
    return std::unexpected(win32::last_os_error().text());
  }
  desktop->taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  // Explorer's broadcast must reach us also when we run elevated and it does
  // not (user interface privilege isolation filters it otherwise).
  if (desktop->taskbar_created_ != 0)
    ChangeWindowMessageFilterEx(desktop->hwnd_, desktop->taskbar_created_, MSGFLT_ALLOW, nullptr);
  return desktop;
}

Win32Desktop::~Win32Desktop() {
  tray_.reset();  // the icon leaves the notification area with us
  std::deque<std::function<void()>> left;
  {
    std::lock_guard lock(mutex_);
    quitting_ = true;
    left.swap(tasks_);
  }
  left.clear();  // the tasks the loop did not run are freed, not run
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);  // its last messages no longer reach us
  DestroyWindow(hwnd_);
}

bool Win32Desktop::wake() { return PostMessageW(hwnd_, kTaskMessage, 0, 0) != FALSE; }

void Win32Desktop::post(std::function<void()> task) {
  bool need_wake = false;
  {
    std::unique_lock lock(mutex_);
    if (quitting_) {
      lock.unlock();
      task = nullptr;  // freed here, on the poster's thread: the loop is ending
      return;
    }
    tasks_.push_back(std::move(task));
    need_wake = !std::exchange(woken_, true);
  }
  if (need_wake && !wake()) {
    // The thread's queue is full: the next post tries again.
    std::lock_guard lock(mutex_);
    woken_ = false;
  }
}

void Win32Desktop::quit(int code) {
  bool need_wake = false;
  {
    std::lock_guard lock(mutex_);
    if (quitting_) return;  // the first code stands
    quitting_ = true;
    code_ = code;
    need_wake = !std::exchange(woken_, true);
  }
  if (need_wake && !wake()) {
    // The queue is full of messages; one of them brings the loop back here.
    std::lock_guard lock(mutex_);
    woken_ = false;
  }
}

void Win32Desktop::run_tasks() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      woken_ = false;
      if (tasks_.empty()) {
        if (quitting_ && !quit_posted_) {
          quit_posted_ = true;
          PostQuitMessage(code_);
        }
        return;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

int Win32Desktop::run() {
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) break;  // WM_QUIT
    if (got == -1) {
      error_output_line("the message loop failed: " + win32::last_os_error().text());
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    // A full queue may have swallowed a wake-up: any message brings us here.
    bool pending = false;
    {
      std::lock_guard lock(mutex_);
      pending = !woken_ && (!tasks_.empty() || (quitting_ && !quit_posted_));
    }
    if (pending) run_tasks();
  }
  // The process ends soon after the loop: an icon left behind would stay in
  // the notification area until the pointer passes over it.
  tray_.reset();
  std::lock_guard lock(mutex_);
  quitting_ = true;  // a dead loop takes no more tasks
  return quit_posted_ ? code_ : static_cast<int>(msg.wParam);
}

std::expected<void, std::string> Win32Desktop::create_tray(const TrayLook& look,
                                                           std::function<void(const std::string&)> on_menu) {
  auto tray = win32::Tray::create(hwnd_, look, std::move(on_menu));
  if (!tray) return std::unexpected(tray.error());
  tray_ = std::move(*tray);
  return {};
}

void Win32Desktop::end_session() {
  if (!win32::run_interrupt_handler()) quit(0);
  // Windows may end the process as soon as WM_ENDSESSION returns: what the
  // handler asked of the loop (stop the scanner, quit) runs before that.
  run_tasks();
}

void Win32Desktop::end_request() {
  if (!win32::run_interrupt_handler()) quit(0);
}

LRESULT Win32Desktop::handle(UINT msg, WPARAM wparam, LPARAM lparam) {
  // A fatal error's box is up and runs its own loop: nothing of ours runs.
  if (win32::fatal_end_begun()) return DefWindowProcW(hwnd_, msg, wparam, lparam);
  switch (msg) {
    case kTaskMessage:
      run_tasks();
      return 0;
    case kTrayMessage:
      if (tray_) tray_->on_message(wparam, lparam);
      return 0;
    case WM_TIMER:
      if (wparam == win32::kTrayRetryTimer && tray_) tray_->on_retry_timer();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;  // nothing to save: the session may end
    case WM_ENDSESSION:
      if (wparam) end_session();  // FALSE: the end was called off
      return 0;
    case WM_CLOSE:
      // Never DefWindowProc's: it would destroy the loop's window.
      end_request();
      return 0;
    default:
      if (msg == taskbar_created_ && taskbar_created_ != 0) {
        if (tray_) tray_->add_again();
        return 0;
      }
      return DefWindowProcW(hwnd_, msg, wparam, lparam);
  }
}

LRESULT CALLBACK Win32Desktop::window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    auto* created = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Desktop*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self || !self->hwnd_) return DefWindowProcW(hwnd, msg, wparam, lparam);
  return self->handle(msg, wparam, lparam);
}

}  // namespace

std::unique_ptr<DesktopLoop> open_desktop() {
  auto desktop = Win32Desktop::open();
  if (desktop) return std::move(*desktop);
  // Without a desktop to draw on (no display under wine, a service's
  // session), the program runs without a tray and window.
  error_output_line("the desktop could not be opened, running without a tray or window: " + desktop.error());
  return nullptr;
}

}  // namespace morvane::platform
