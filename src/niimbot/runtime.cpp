/*
 * Starts background tasks, delays them, meters pauses and queues lock holders. A delayed task goes
 * into one shared timer queue, whose single thread sleeps until the earliest due time and then
 * passes the task to niimbot_spawn. The pause counters are per thread, so each thread reads only
 * its own.
 */
#include "niimbot/runtime.h"

#include <queue>
#include <thread>
#include <vector>

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;

thread_local std::chrono::nanoseconds t_paused{0};
thread_local std::uint64_t t_pauses = 0;

struct Timer {
  Clock::time_point due;
  std::uint64_t seq;
  std::function<void()> task;
  // Used through std::greater, this puts the earliest timer on top; `seq` keeps timers due at the
  // same moment in the order they were added.
  bool operator>(const Timer& o) const { return due != o.due ? due > o.due : seq > o.seq; }
};

// One thread sleeps until the earliest timer is due and hands its task to a
// thread of its own, so a task that waits never holds up the later timers.
class TimerQueue {
 public:
  static TimerQueue& get() {
    static TimerQueue* q = new TimerQueue;  // never destroyed: its thread runs to the end
    return *q;
  }
  void add(Clock::time_point due, std::function<void()> task) {
    std::lock_guard lock(m_);
    if (!started_) {
      // The new thread blocks on m_ until this call ends, so it finds the timer already queued.
      std::thread([this] { run(); }).detach();
      started_ = true;
    }
    timers_.push({due, seq_++, std::move(task)});
    // Wakes the sleeper even when it waits for a later timer, so it can reckon with an earlier
    // one.
    cv_.notify_all();
  }

 private:
  void run() {
    std::unique_lock lock(m_);
    for (;;) {
      if (timers_.empty()) {
        cv_.wait(lock);
        continue;
      }
      // A copy, because the wait releases the lock and an add may then move the queue's elements.
      const auto due = timers_.top().due;
      if (Clock::now() < due) {
        cv_.wait_until(lock, due);
        continue;
      }
      auto task = timers_.top().task;
      timers_.pop();
      niimbot_spawn(std::move(task));
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers_;
  std::uint64_t seq_ = 0;
  bool started_ = false;
};

}  // namespace

void niimbot_spawn(std::function<void()> task) { std::thread(std::move(task)).detach(); }

void niimbot_run_after(std::chrono::milliseconds delay, std::function<void()> task) {
  TimerQueue::get().add(Clock::now() + delay, std::move(task));
}

void niimbot_pause(std::chrono::milliseconds d) {
  const auto start = Clock::now();
  std::this_thread::sleep_for(d);
  // Counts the time really slept, which can be longer than `d`.
  t_paused += Clock::now() - start;
  ++t_pauses;
}

std::chrono::nanoseconds niimbot_paused_on_this_thread() { return t_paused; }
std::uint64_t niimbot_pauses_on_this_thread() { return t_pauses; }

void FifoMutex::lock() {
  std::unique_lock lock(m_);
  // The first ticket is 0 and so is serving_, so a free lock is taken at once. m_ guards only the
  // counters and is not held while the caller owns the lock.
  const auto ticket = next_ticket_++;
  cv_.wait(lock, [&] { return serving_ == ticket; });
}

std::uint64_t FifoMutex::queued() {
  std::lock_guard lock(m_);
  return next_ticket_ - serving_;
}

void FifoMutex::unlock() {
  std::lock_guard lock(m_);
  ++serving_;
  // Each waiter awaits its own ticket, so waking just one could pick the wrong thread and leave
  // the next in line asleep.
  cv_.notify_all();
}

}  // namespace morvane
