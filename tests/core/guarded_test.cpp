// Locks of Core held together: each is taken in the order given and kept
// until the last step has run.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/core.h"

namespace morvane {
namespace {

// Which of the three locks another thread could take right now.
std::vector<bool> free_locks(std::vector<Guarded<int>*> all) {
  std::vector<bool> out;
  for (auto* g : all) {
    bool free = false;
    std::thread([&] {
      free = g->mutex.try_lock();
      if (free) g->mutex.unlock();
    }).join();
    out.push_back(free);
  }
  return out;
}

TEST(Guarded, HoldInOrderKeepsEveryLockUntilTheLastStep) {
  Guarded<int> a, b, c;
  a.set(1);
  b.set(2);
  c.set(3);
  std::vector<std::string> seen;
  auto step = [&](const char* name) {
    return [&, name](int& value) {
      seen.push_back(name + std::to_string(value));
      const auto free = free_locks({&a, &b, &c});
      seen.push_back(std::string(free[0] ? "-" : "a") + (free[1] ? "-" : "b") + (free[2] ? "-" : "c"));
    };
  };
  hold_in_order(a, step("a"), b, step("b"), c, step("c"));
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "a--", "b2", "ab-", "c3", "abc"}));
  EXPECT_EQ(free_locks({&a, &b, &c}), (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace morvane
