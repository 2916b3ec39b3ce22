/*
 * Keeps a locked queue that other threads may fill and the loop's thread empties in order, until
 * an exit code is set.
 */
#include "shell/headless_shell.h"

#include "platform/observe.h"

namespace morvane::shell {

void HeadlessShell::show_main_window() {
  platform::observe_window("main", "show");
  platform::observe_window("main", "focus");
  if (open_page_) open_page_();
}

void HeadlessShell::hide_main_window() { platform::observe_window("main", "hide"); }

void HeadlessShell::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  wake_.notify_one();
}

void HeadlessShell::exit(int code) {
  std::lock_guard lock(mutex_);
  // The first exit code wins; later calls do not change it.
  if (!exit_code_) exit_code_ = code;
  wake_.notify_all();
}

int HeadlessShell::run_event_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return exit_code_.has_value() || !tasks_.empty(); });
    // Checked before the queue, so tasks still waiting at exit are dropped.
    if (exit_code_) return *exit_code_;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    // Unlocked while it runs, so the task may itself call post() or exit().
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace morvane::shell
