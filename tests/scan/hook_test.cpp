// The keyboard hook against the simulated system keyboard: real hook thread,
// real message loop, key events injected with a controlled monotonic clock.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/harness.h"
#include "platform/keyboard.h"
#include "platform/sim/keyboard_feed.h"
#include "platform/sim/keyboard_sim.h"
#include "scan/scan_hook.h"
#include "scan_fixture.h"
#include "support/program.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
namespace sim = platform::sim;

class HookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::reset_key_state();
    sim::clear_delivered_keys();
    start();
  }
  void TearDown() override {
    stop_scanner();
    EXPECT_TRUE(eventually([] { return sim::installed_hook_count() == 0; }));
  }

  void start() {
    auto [tx, rx] = Channel<std::string>::create();
    rx_.emplace(std::move(rx));
    start_hook(std::move(tx));
    ASSERT_TRUE(eventually([] { return scanner_running() && sim::installed_hook_count() == 1; }));
  }

  void event(std::uint32_t vk, bool down) {
    auto r = sim::inject_key({vk, down, false, 0});
    ++injected_;
    EXPECT_TRUE(r.delivered);
    EXPECT_EQ(r.hooks_called, 1);
  }
  // A key-down after `gap`, and its key-up.
  void press(std::uint32_t vk, std::chrono::nanoseconds gap = 10ms) {
    clock_.advance(gap);
    event(vk, true);
    event(vk, false);
  }
  // Types like a scanner: Shift before capitals and shifted symbols.
  void type(std::string_view text, std::chrono::nanoseconds gap = 10ms) {
    for (char c : text) {
      bool shift = c >= 'A' && c <= 'Z';
      std::uint32_t vk = 0;
      if (c >= '0' && c <= '9') vk = static_cast<std::uint32_t>(c);
      else if (c >= 'a' && c <= 'z') vk = static_cast<std::uint32_t>(c - 'a' + 'A');
      else if (shift) vk = static_cast<std::uint32_t>(c);
      else if (c == '-') vk = 189;
      if (shift) {
        clock_.advance(gap);
        event(platform::kVkLShift, true);
      }
      press(vk, gap);
      if (shift) event(platform::kVkLShift, false);
    }
  }
  void enter(std::chrono::nanoseconds gap = 10ms) { press(platform::kVkReturn, gap); }

  // Ends the channel and returns every code it carried.
  std::vector<std::string> codes() {
    stop_scanner();
    std::vector<std::string> out;
    while (auto c = rx_->recv()) out.push_back(*c);
    return out;
  }

  testing::TestWorld world_;
  testing::FakeMonoClock clock_;
  std::optional<Channel<std::string>::Receiver> rx_;
  std::size_t injected_ = 0;
};

using Codes = std::vector<std::string>;

TEST_F(HookTest, FastKeysAndEnterMakeOneCode) {
  type("1234");
  enter();
  type("AbC9-x");
  enter();
  EXPECT_EQ(codes(), (Codes{"1234", "AbC9-x"}));
}

TEST_F(HookTest, FewerThanFourCharactersSendNothingAndClearTheBuffer) {
  type("123");
  enter();
  type("4567");
  enter();
  EXPECT_EQ(codes(), (Codes{"4567"}));
}

TEST_F(HookTest, FiftyMillisecondsExactlyKeepsCollecting) {
  type("12");
  press('3', 50ms);
  press('4', 50ms);
  enter(50ms);
  EXPECT_EQ(codes(), (Codes{"1234"}));
}

TEST_F(HookTest, OneNanosecondMoreStartsANewCode) {
  type("9999");
  press('1', 50ms + 1ns);
  type("234");
  enter();
  EXPECT_EQ(codes(), (Codes{"1234"}));
}

TEST_F(HookTest, SlowEnterSendsNothingAndClears) {
  type("12345");
  enter(51ms);
  enter();  // the buffer is empty now
  type("5678");
  enter();
  EXPECT_EQ(codes(), (Codes{"5678"}));
}

TEST_F(HookTest, HandTypedKeysNeverFormACode) {
  for (char c : std::string("123456")) press(static_cast<std::uint32_t>(c), 120ms);
  enter(120ms);
  EXPECT_EQ(codes(), Codes{});
}

TEST_F(HookTest, ShiftAndCapsLockFollowTheSystemState) {
  // Shift held over a top-row digit and a keypad digit.
  clock_.advance(10ms);
  event(platform::kVkLShift, true);
  press('1');
  press('2');
  press(96 + 7);
  press('A');
  event(platform::kVkLShift, false);
  press('A');
  enter();
  // Caps Lock on: letters upper case, with Shift lower case again.
  press(platform::kVkCapital);
  press('Q');
  press('W');
  clock_.advance(10ms);
  event(platform::kVkRShift, true);
  press('E');
  event(platform::kVkRShift, false);
  press('R');
  enter();
  EXPECT_EQ(codes(), (Codes{"!@7Aa", "QWeR"}));
}

TEST_F(HookTest, TheShiftKeyDownCountsAsAFastKey) {
  type("12");
  // A Shift key-down 40 ms later, then the capital 40 ms after it: no gap above 50 ms.
  clock_.advance(40ms);
  event(platform::kVkLShift, true);
  press('B', 40ms);
  event(platform::kVkLShift, false);
  press('4', 40ms);
  enter(40ms);
  EXPECT_EQ(codes(), (Codes{"12B4"}));
}

TEST_F(HookTest, EveryKeyIsPassedOn) {
  type("A1b2");
  enter();
  press(platform::kVkReturn, 200ms);
  press(112, 10ms);  // F1
  auto delivered = sim::delivered_keys();
  ASSERT_EQ(delivered.size(), injected_);
  EXPECT_EQ(delivered.front().vk, platform::kVkLShift);
  EXPECT_EQ(delivered.front().message, platform::kWmKeyDown);
  EXPECT_EQ(delivered.back().message, platform::kWmKeyUp);
}

TEST_F(HookTest, AltKeysAreSystemKeyDowns) {
  type("12");
  clock_.advance(10ms);
  sim::inject_key({'3', true, true, 0});  // WM_SYSKEYDOWN
  sim::inject_key({'3', false, true, 0});
  press('4');
  enter();
  EXPECT_EQ(codes(), (Codes{"1234"}));
}

TEST_F(HookTest, StartWhileRunningKeepsOneHookAndMovesCodesToTheNewChannel) {
  auto old_rx = std::move(*rx_);
  start();  // a second start: the old channel is closed
  EXPECT_FALSE(old_rx.recv().has_value());
  type("5555");
  enter();
  EXPECT_EQ(sim::installed_hook_count(), 1u);
  EXPECT_EQ(codes(), (Codes{"5555"}));
}

TEST_F(HookTest, StopThenStartInstallsAFreshHook) {
  stop_scanner();
  EXPECT_FALSE(scanner_running());
  ASSERT_TRUE(eventually([] { return sim::installed_hook_count() == 0; }));
  start();
  type("7777");
  enter();
  EXPECT_EQ(codes(), (Codes{"7777"}));
}

TEST_F(HookTest, ACancelledStartLeavesNoSecondHook) {
  stop_scanner();
  ASSERT_TRUE(eventually([] { return sim::installed_hook_count() == 0; }));
  // Hold every install until both starts are under way.
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::atomic<int> passed{0};
  sim::set_hook_install_gate([&] {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return open; });
    ++passed;
  });
  auto [tx1, rx1] = Channel<std::string>::create();
  start_hook(std::move(tx1));
  EXPECT_FALSE(scanner_running());
  stop_scanner();  // while the first hook thread is still starting
  auto [tx2, rx2] = Channel<std::string>::create();
  rx_.emplace(std::move(rx2));
  start_hook(std::move(tx2));
  {
    std::lock_guard lock(m);
    open = true;
  }
  cv.notify_all();
  ASSERT_TRUE(eventually([&] { return passed == 2 && scanner_running(); }));
  sim::set_hook_install_gate(nullptr);
  ASSERT_TRUE(eventually([] { return sim::installed_hook_count() == 1; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(sim::installed_hook_count(), 1u);
  type("1234");
  enter();
  EXPECT_EQ(codes(), (Codes{"1234"}));  // not "11223344"
}

TEST_F(HookTest, FailedInstallLeavesTheScannerStopped) {
  stop_scanner();
  ASSERT_TRUE(eventually([] { return sim::installed_hook_count() == 0; }));
  sim::set_hook_install_failure(true);
  auto [tx, rx] = Channel<std::string>::create();
  start_hook(std::move(tx));
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(scanner_running());
  EXPECT_EQ(sim::installed_hook_count(), 0u);
  sim::set_hook_install_failure(false);
  start();  // the slot was cleared, so a new start tries again
  EXPECT_TRUE(scanner_running());
}

TEST_F(HookTest, KeyboardSocketFeedsTheHook) {
  // The feed's pauses are real, the fixture's clock stands still: the keys
  // count as fast however long a loaded machine stretches the pauses.
  std::string lines;
  for (char c : std::string("8642")) {
    lines += sim::keyboard_feed_line(true, static_cast<std::uint32_t>(c), 2);
    lines += sim::keyboard_feed_line(false, static_cast<std::uint32_t>(c));
  }
  lines += "# Enter\ndown 13 2\nup 0x0D\n";
  auto answer = sim::send_keyboard_feed(lines);
  ASSERT_TRUE(answer.has_value()) << answer.error().text();
  EXPECT_EQ(*answer, "done 10 0.000\n");  // the standing clock: no gap
  EXPECT_EQ(codes(), (Codes{"8642"}));
  auto bad = sim::send_keyboard_feed("down 13\npress 13\n");
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(*bad, "error 2\n");
}

// The feed's GAP is taken from these: the hook's time of each key.
TEST_F(HookTest, EachKeyCarriesTheTimeItsHookWasCalled) {
  const auto first = clock_.now();
  auto down = sim::inject_key({'4', true, false, 0});
  clock_.advance(70ms);
  auto up = sim::inject_key({'4', false, false, 0});
  EXPECT_EQ(down.hooked_at, first);
  EXPECT_EQ(up.hooked_at, first + 70ms);
  stop_scanner();
  ASSERT_TRUE(eventually([] { return sim::installed_hook_count() == 0; }));
  EXPECT_FALSE(sim::inject_key({'4', true, false, 0}).hooked_at) << "no hook, no time";
}

TEST_F(HookTest, TheScannerToolTypesACode) {
  const std::string tool = testing::built_program("scanner");
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "the scanner tool is not built";
  // The fixture's clock stands still, so the hook takes every key as fast
  // whatever a loaded machine does to the tool's pauses: this test is about
  // the keys the tool types; the 50 ms rule has tests of its own.
  // The tool's exit code, its output left aside.
  auto typed = [&](std::vector<std::string> args) {
    auto r = platform::run_process(tool, args, "");
    EXPECT_TRUE(r) << (r ? "" : r.error().text());
    return r ? r->exit_code : -1;
  };
  ASSERT_EQ(typed({"AbC-12;", "--delay-ms", "1"}), 0);
  ASSERT_EQ(typed({"9876"}), 0);  // 10 ms a key
  EXPECT_EQ(codes(), (Codes{"AbC-12;", "9876"}));
  EXPECT_NE(typed({"no space"}), 0);
}

}  // namespace
}  // namespace morvane
