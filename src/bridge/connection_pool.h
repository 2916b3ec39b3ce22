// The bridge's connection threads: none at start, one more whenever a
// connection comes and no thread is free, up to a limit; a thread idle for a
// while ends, a few spare ones apart. At the limit a connection waits for a
// thread and the pool asks for room (the budget ends a connection).
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace morvane::bridge {

struct PoolSize {
  std::size_t max_threads = 64;
  std::size_t spare_threads = 4;
  std::chrono::milliseconds idle_end{30'000};
};

class ConnectionPool final : public httplib::TaskQueue {
 public:
  ConnectionPool(PoolSize size, std::function<void()> make_room, std::shared_ptr<std::atomic<std::size_t>> threads);
  ~ConnectionPool() override;

  void enqueue(std::function<void()> fn) override;
  // Runs what is queued, then joins every thread.
  void shutdown() override;

 private:
  void work();
  void join_finished();

  PoolSize size_;
  std::function<void()> make_room_;
  std::shared_ptr<std::atomic<std::size_t>> live_;  // threads now, for whoever watches
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::list<std::thread> threads_;
  std::vector<std::thread> finished_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace morvane::bridge
