// The scanner's hook on the system keyboard of the build: the real low-level
// hook with the real Win32 devices (keys sent with SendInput), the simulated
// keyboard otherwise. A code typed at scanner speed comes out of the channel.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/channel.h"
#include "platform/harness.h"
#include "scan/scan_hook.h"
#include "support/eventually.h"
#include "support/scanner_keys.h"
#include "support/test_world.h"
#include "support/wait_limits.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::wait_limit;

// Every code the channel carries, gathered on a thread of its own.
class CodeCollector {
 public:
  explicit CodeCollector(Channel<std::string>::Receiver rx)
      : thread_([this, rx = std::move(rx)]() mutable {
          while (auto code = rx.recv()) {
            std::lock_guard lock(mutex_);
            codes_.push_back(*code);
          }
        }) {}
  ~CodeCollector() {
    if (thread_.joinable()) thread_.join();
  }
  std::vector<std::string> codes() {
    std::lock_guard lock(mutex_);
    return codes_;
  }
  // Once the channel has ended.
  std::vector<std::string> finish() {
    thread_.join();
    return codes();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> codes_;
  std::thread thread_;
};

TEST(TypedScan, ACodeTypedAtScannerSpeedComesOutOfTheChannel) {
  testing::TestWorld world;
  auto [tx, rx] = Channel<std::string>::create();
  CodeCollector collector(std::move(rx));
  start_hook(std::move(tx));
  ASSERT_TRUE(eventually(scanner_running, wait_limit(10s)));

  // Keys 1 ms apart, Shift before the capital. A pause above 50 ms that the
  // machine forces on the hook thread splits the code; such a try is typed
  // again, and what it left in the channel must be the code's tail.
  const std::string code = "Wb-4607x";
  const auto keys = testing::scanner_keys(code);
  bool whole = false;
  for (int attempt = 0; attempt < 3 && !whole; ++attempt) {
    const std::size_t before = collector.codes().size();
    auto typed = platform::type_keys(keys, 1ms);
    ASSERT_TRUE(typed.has_value()) << typed.error().text();
    eventually([&] { return collector.codes().size() > before; }, wait_limit(3s));
    auto codes = collector.codes();
    whole = codes.size() > before && codes.back() == code;
  }
  stop_scanner();
  auto codes = collector.finish();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), code);
  for (const std::string& c : codes) EXPECT_TRUE(code.ends_with(c)) << c;
  EXPECT_FALSE(scanner_running());
}

}  // namespace
}  // namespace morvane
