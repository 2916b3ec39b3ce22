// The little asynchronous runtime the NIIMBOT client needs: background tasks
// on threads of their own, a timer queue, a first-come-first-served lock, and
// the protocol's fixed pauses (metered, so a benchmark can tell them apart).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace morvane {

// Runs `task` on a detached thread of its own.
void niimbot_spawn(std::function<void()> task);
// Runs `task` on a detached thread once `delay` has passed.
void niimbot_run_after(std::chrono::milliseconds delay, std::function<void()> task);

// A fixed pause of the protocol.
void niimbot_pause(std::chrono::milliseconds d);
// The time this thread has spent in niimbot_pause so far, and how many pauses.
std::chrono::nanoseconds niimbot_paused_on_this_thread();
std::uint64_t niimbot_pauses_on_this_thread();

// A mutex that hands itself over strictly in the order of the lock calls.
class FifoMutex {
 public:
  void lock();
  void unlock();
  // Holders and waiters right now.
  std::uint64_t queued();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace morvane
