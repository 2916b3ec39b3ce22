/*
 * Runs queued connection jobs on threads started on demand. enqueue() wakes a thread, starts one
 * or asks for room; work() is the loop of each thread. A thread cannot join itself, so a retiring
 * one leaves its handle in finished_ for a later enqueue() or shutdown() to join. mutex_ guards
 * the queue, the lists and the idle count, and is released while a job runs.
 */
#include "bridge/connection_pool.h"

#include <algorithm>

namespace morvane::bridge {

ConnectionPool::ConnectionPool(PoolSize size, std::function<void()> make_room,
                               std::shared_ptr<std::atomic<std::size_t>> threads)
    : size_(size), make_room_(std::move(make_room)), live_(std::move(threads)) {}

// After an earlier shutdown() this finds the lists empty and has nothing to join.
ConnectionPool::~ConnectionPool() { shutdown(); }

void ConnectionPool::enqueue(std::function<void()> fn) {
  join_finished();
  bool full = false;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(fn));
    // With 2 threads idle, two queued jobs need only a wake-up; a third job starts a thread.
    if (jobs_.size() <= idle_) {
      wake_.notify_one();
    } else if (threads_.size() < size_.max_threads) {
      threads_.emplace_back([this] { work(); });
      live_->store(threads_.size());
    } else {
      full = true;
    }
  }
  // Called without mutex_, so the callback does not hold up the workers; the job stays queued
  // until one is free.
  if (full && make_room_) make_room_();
}

void ConnectionPool::shutdown() {
  std::list<std::thread> all;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    // Joining with the lock held would block forever, as the workers need it to leave.
    all.swap(threads_);
  }
  for (auto& t : all) t.join();
  join_finished();
  live_->store(0);
}

void ConnectionPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    bool woke = wake_.wait_for(lock, size_.idle_end, [&] { return stopping_ || !jobs_.empty(); });
    --idle_;
    // Jobs come before the stopping check, so a shutdown still drains the queue.
    if (!jobs_.empty()) {
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
      continue;
    }
    if (stopping_) return;
    // Busy threads count too: with 4 spare and 5 threads, one that timed out goes and the next
    // stays.
    if (!woke && threads_.size() > size_.spare_threads) {
      // Retire: another thread joins this one later.
      auto me = std::ranges::find_if(threads_, [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); });
      if (me != threads_.end()) {
        // The handle is moved out before the erase, since destroying a joinable std::thread
        // terminates the program.
        finished_.push_back(std::move(*me));
        threads_.erase(me);
        live_->store(threads_.size());
        return;
      }
    }
  }
}

void ConnectionPool::join_finished() {
  std::vector<std::thread> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(finished_);
  }
  for (auto& t : done) t.join();
}

}  // namespace morvane::bridge
