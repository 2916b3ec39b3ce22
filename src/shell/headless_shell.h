// The headless shell core: an event loop on the calling thread that ends with
// an exit code, the main window and tray as recorded actions, and the event
// sink of the front end (events go to the listeners of App).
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
  void show_main_window() override;
  void hide_main_window() override;
  void post(std::function<void()> task) override;
  void exit(int code) override;

  // Runs posted tasks until exit() is called; returns its code.
  int run_event_loop();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::optional<int> exit_code_;
};

}  // namespace morvane::shell
