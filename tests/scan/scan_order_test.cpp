// Results are applied strictly in scan order, by one applier at a time.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "scan/scan_order.h"
#include "scan_fixture.h"

namespace morvane {
namespace {

using testing::eventually;

WbLookupResult result(std::string code) {
  WbLookupResult r;
  r.code = std::move(code);
  return r;
}

class ScanOrderTest : public testing::ScanFixture {
 protected:
  // As the consumer would have numbered them.
  void numbered(std::uint64_t n) {
    std::lock_guard lock(core_->scan_order.mutex);
    // This must equal the number of results a test delivers, since TearDown waits until
    // applied_counter reaches it.
    core_->scan_order.value.scan_counter = n;
  }
  std::function<void(const WbLookupResult&)> recorder() {
    // The returned function refers to this fixture and may run on any worker thread, so it takes
    // mutex_ around the list.
    return [this](const WbLookupResult& r) {
      std::lock_guard lock(mutex_);
      applied_.push_back(r.code);
    };
  }
  std::vector<std::string> applied() {
    std::lock_guard lock(mutex_);
    return applied_;
  }
  std::mutex mutex_;
  std::vector<std::string> applied_;
};

TEST_F(ScanOrderTest, ALaterResultWaitsForItsPredecessor) {
  numbered(3);
  // Scan 1 is missing, so results 2 and 3 are only stored. Delivering 1 applies it and then both
  // stored ones within the same call, which is why the list is complete right afterwards.
  deliver_in_order(*core_, 2, result("second"), recorder());
  EXPECT_TRUE(applied().empty());
  deliver_in_order(*core_, 3, result("third"), recorder());
  EXPECT_TRUE(applied().empty());
  deliver_in_order(*core_, 1, result("first"), recorder());
  EXPECT_EQ(applied(), (std::vector<std::string>{"first", "second", "third"}));
  std::lock_guard lock(core_->scan_order.mutex);
  EXPECT_EQ(core_->scan_order.value.applied_counter, 3u);
  EXPECT_TRUE(core_->scan_order.value.waiting.empty());
  EXPECT_FALSE(core_->scan_order.value.draining);
}

TEST_F(ScanOrderTest, NoResultOvertakesOneStillBeingApplied) {
  numbered(2);
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  bool first_started = false;
  // Blocks inside the first result until the test releases it, which holds scan 1 in the middle of
  // being applied. Only then is it recorded, so an overtaking second result would show up ahead of
  // it.
  auto apply = [&](const WbLookupResult& r) {
    if (r.code == "first") {
      std::unique_lock lock(m);
      first_started = true;
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
    }
    std::lock_guard lock(mutex_);
    applied_.push_back(r.code);
  };
  std::thread a([&] { deliver_in_order(*core_, 1, result("first"), apply); });
  {
    // Scan 2 may start only once scan 1 is surely inside apply; otherwise it could arrive first
    // and the test would check plain waiting instead.
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return first_started; });
  }
  // Scan 2's worker finds scan 1 being applied: it leaves its result and ends.
  std::thread b([&] { deliver_in_order(*core_, 2, result("second"), apply); });
  // Joining before the release is itself a check: if b waited for its turn instead of leaving its
  // result behind, this would hang.
  b.join();
  EXPECT_TRUE(applied().empty());
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  // Thread a applies both results, its own and the one b left, before it returns.
  a.join();
  EXPECT_EQ(applied(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(ScanOrderTest, ManyWorkersInAnyOrderApplyEachResultOnceInOrder) {
  constexpr int kScans = 200;
  numbered(kScans);
  std::vector<std::thread> workers;
  // Starting with the highest number makes most results likely to arrive before their
  // predecessors.
  for (int i = kScans; i >= 1; --i)
    workers.emplace_back([this, i] {
      deliver_in_order(*core_, static_cast<std::uint64_t>(i), result(std::to_string(i)), recorder());
    });
  for (auto& t : workers) t.join();
  auto got = applied();
  // The size shows a lost or repeated result, the loop below a wrong order.
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kScans));
  for (int i = 0; i < kScans; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], std::to_string(i + 1));
}

}  // namespace
}  // namespace morvane
