// The Win32 desktop loop against real Win32 (under wine, with a display, in
// CI): tasks posted from other threads, quit and its code, tasks posted too
// late, and the session's end reaching the hidden window.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "desktop_or_skip.h"
#include "platform/desktop_loop.h"
#include "platform/thread.h"
#include "platform/win32/harness/desktop_probe.h"

namespace morvane::platform {
namespace {


// Whether the loop has been told to quit: a task posted then is freed at
// once, unrun (a task the loop ran at once is freed too, after it ran).
bool quitting(DesktopLoop& loop) {
  auto probe = std::make_shared<int>(0);
  std::weak_ptr<int> alive = probe;
  auto ran = std::make_shared<std::atomic<bool>>(false);
  loop.post([probe = std::move(probe), ran] { *ran = true; });
  return alive.expired() && !*ran;
}

TEST(Win32DesktopLoop, TasksPostedFromAnotherThreadRunOnTheLoopThreadInOrder) {
  OPEN_DESKTOP_OR_SKIP(desktop);
  const auto loop_thread = std::this_thread::get_id();
  std::vector<int> order;
  std::atomic<int> elsewhere{0};
  std::thread poster([&] {
    for (int i = 0; i < 500; ++i)
      desktop->post([&, i] {
        if (std::this_thread::get_id() != loop_thread) ++elsewhere;
        order.push_back(i);
      });
    desktop->quit(7);
  });
  EXPECT_EQ(desktop->run(), 7);
  poster.join();
  EXPECT_EQ(elsewhere, 0);
  ASSERT_EQ(order.size(), 500u);  // every task posted before quit ran
  for (int i = 0; i < 500; ++i) ASSERT_EQ(order[i], i);
}

TEST(Win32DesktopLoop, TasksPostedAfterQuitAreFreedAndNeverRun) {
  OPEN_DESKTOP_OR_SKIP(desktop);
  bool late_ran = false;
  auto late = std::make_shared<int>(0);
  std::weak_ptr<int> late_alive = late;
  desktop->quit(3);
  desktop->quit(4);  // the first code stands
  desktop->post([&, late = std::move(late)] { late_ran = true; });
  EXPECT_TRUE(late_alive.expired());  // freed at once, not kept for a loop that ends
  EXPECT_EQ(desktop->run(), 3);

  auto after = std::make_shared<int>(0);
  std::weak_ptr<int> after_alive = after;
  desktop->post([&, after = std::move(after)] { late_ran = true; });  // the loop has ended
  EXPECT_TRUE(after_alive.expired());
  EXPECT_FALSE(late_ran);
}

TEST(Win32DesktopLoop, TasksLeftWhenTheDesktopGoesAreFreedNotRun) {
  OPEN_DESKTOP_OR_SKIP(desktop);
  bool ran = false;
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> alive = held;
  desktop->post([&, held = std::move(held)] { ran = true; });
  EXPECT_FALSE(alive.expired());
  desktop.reset();  // the loop never ran
  EXPECT_TRUE(alive.expired());
  EXPECT_FALSE(ran);
}

TEST(Win32DesktopLoop, CreateWindowFailsWithoutWebView2AndTheLoopGoesOn) {
  OPEN_DESKTOP_OR_SKIP(desktop);
  WindowLook look;
  look.title = "Морвейн";
  look.url = "http://127.0.0.1:1/";
  auto made = desktop->create_window(look, [] { return true; });
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().find("WebView2"), std::string::npos) << made.error();
  desktop->show_window();  // nothing to show: no effect, no crash
  desktop->hide_window();
  desktop->post([&] { desktop->quit(0); });
  EXPECT_EQ(desktop->run(), 0);
}

// The program's end request from outside (platform::on_interrupt) reaches
// the loop as the program's handler does: a task that quits. Installed once
// per process, so one test uses it.
std::atomic<DesktopLoop*> g_interrupted_loop{nullptr};
std::atomic<int> g_interrupts{0};
std::atomic<bool> g_handler_on_loop_thread{false};
std::thread::id g_loop_thread;

TEST(Win32DesktopLoop, TheSessionsEndEndsTheLoopThroughTheInterruptHandler) {
  OPEN_DESKTOP_OR_SKIP(desktop);
  g_loop_thread = std::this_thread::get_id();
  g_interrupted_loop = desktop.get();
  on_interrupt([] {
    ++g_interrupts;
    if (std::this_thread::get_id() == g_loop_thread) g_handler_on_loop_thread = true;
    if (auto* loop = g_interrupted_loop.load()) loop->post([loop] { loop->quit(0); });
  });
  struct Seen {
    std::optional<bool> may_end;
    int interrupts_after_cancel = -1;
    bool quitting_after_cancel = true;
    bool sent = false;
    bool quit_before_return = false;
  } seen;
  std::thread session([&] {
    seen.may_end = win32::send_query_end_session();
    // The end called off: the program goes on.
    win32::send_end_session(false);
    seen.interrupts_after_cancel = g_interrupts.load();
    seen.quitting_after_cancel = quitting(*desktop);
    seen.sent = win32::send_end_session(true);
    // Windows may end the process as soon as WM_ENDSESSION returns: the
    // quit that the handler posted has run by then.
    seen.quit_before_return = quitting(*desktop);
  });
  const int code = desktop->run();
  session.join();
  g_interrupted_loop = nullptr;
  EXPECT_EQ(code, 0);
  EXPECT_EQ(seen.may_end, std::optional<bool>(true));
  EXPECT_EQ(seen.interrupts_after_cancel, 0);
  EXPECT_FALSE(seen.quitting_after_cancel);
  EXPECT_TRUE(seen.sent);
  EXPECT_TRUE(seen.quit_before_return);
  EXPECT_EQ(g_interrupts, 1);
  EXPECT_FALSE(g_handler_on_loop_thread);  // a thread of its own, as for Ctrl-C
}

}  // namespace
}  // namespace morvane::platform
