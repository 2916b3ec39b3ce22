#include "platform/thread_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace morvane::platform {
namespace {

std::atomic<int> g_alive{0};

// Holds heap memory, as the label font's faces and the PNG buffers do: what
// a thread frees as it ends.
struct Counted {
  Counted() { g_alive.fetch_add(1); }
  ~Counted() { g_alive.fetch_sub(1); }
  std::unique_ptr<std::string> text = std::make_unique<std::string>(1000, 'x');
};

TEST(ThreadObject, EachThreadHasItsOwnAndItGoesWithTheThread) {
  const int before = g_alive.load();
  for (int round = 0; round < 20; ++round) {
    std::vector<std::thread> threads;
    std::vector<const Counted*> seen(6, nullptr);
    for (std::size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&seen, i] {
        Counted& mine = this_thread_object<Counted>();
        EXPECT_EQ(&mine, &this_thread_object<Counted>()) << "the second use finds the first object";
        *mine.text += "y";
        seen[i] = &mine;
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(g_alive.load(), before) << "every ended thread's object is destroyed";
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], nullptr);
  }
}

}  // namespace
}  // namespace morvane::platform
