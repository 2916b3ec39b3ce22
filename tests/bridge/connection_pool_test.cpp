// The bridge's connection threads: none before the first connection, one more
// for each connection that finds no free thread, never beyond the limit (a
// connection then waits and the pool asks for room), and idle threads end
// down to the spare ones.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "bridge/connection_pool.h"
#include "support/eventually.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

TEST(ConnectionPool, GrowsWithWorkUpToItsLimitAndShrinksToItsSpares) {
  auto threads = std::make_shared<std::atomic<std::size_t>>(0);
  std::atomic<int> room_asked{0}, ran{0};
  bridge::ConnectionPool pool({.max_threads = 4, .spare_threads = 1, .idle_end = 50ms}, [&] { ++room_asked; },
                             threads);
  EXPECT_EQ(threads->load(), 0u);
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  auto blocked = [&] {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return open; });
    ++ran;
  };
  for (int i = 0; i < 3; ++i) pool.enqueue(blocked);
  EXPECT_EQ(threads->load(), 3u);
  for (int i = 0; i < 3; ++i) pool.enqueue(blocked);
  EXPECT_EQ(threads->load(), 4u);
  EXPECT_EQ(room_asked, 2);
  {
    std::lock_guard lock(m);
    open = true;
  }
  cv.notify_all();
  EXPECT_TRUE(testing::eventually([&] { return ran == 6; }));
  EXPECT_TRUE(testing::eventually([&] { return threads->load() == 1; }));
  pool.enqueue([&] { ++ran; });  // a spare thread takes it
  EXPECT_TRUE(testing::eventually([&] { return ran == 7; }));
  pool.shutdown();
  EXPECT_EQ(threads->load(), 0u);
}

}  // namespace
}  // namespace morvane
