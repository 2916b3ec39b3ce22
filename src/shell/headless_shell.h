// The headless shell core: an event loop on the calling thread that ends with
// an exit code, the main window and tray as recorded actions, and the event
// sink of the front end (events go to the listeners of App). With no window
// of its own, showing the main window may open the page elsewhere (the user's
// default browser, shell/app_bridge.h) once the bridge listens.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "shell/app.h"

namespace morvane::shell {

class HeadlessShell : public App {
 public:
  // Records the window as shown and opens the page with `open_page`, if set.
  void show_main_window() override;
  void hide_main_window() override;
  void post(std::function<void()> task) override;
  void exit(int code) override;

  // Runs posted tasks until exit() is called; returns its code.
  int run_event_loop();

  // How each show opens the page (on the main thread, before the loop runs).
  void open_page_with(std::function<void()> open_page) { open_page_ = std::move(open_page); }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::optional<int> exit_code_;
  std::function<void()> open_page_;  // main thread only
};

}  // namespace morvane::shell
