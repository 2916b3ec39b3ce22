// The low-level keyboard hook of the Win32 backend against real Win32 (under
// wine in CI): keys typed with SendInput reach hooks installed on a thread of
// their own that runs a GetMessageW loop, as the scanner's hook thread does.
// Only injected events are looked at, so a person typing on the machine does
// not disturb the tests.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "platform/harness.h"
#include "platform/keyboard.h"
#include "support/eventually.h"
#include "support/scanner_keys.h"
#include "support/wait_limits.h"

namespace morvane::platform {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::scanner_keys;
using testing::wait_limit;

constexpr std::uint32_t kWmApp = 0x8000;
constexpr std::uint32_t kUnhookMessage = kWmApp + 1;  // wparam: which hook of the thread

// One event as a hook saw it, with the key states read inside the procedure.
struct Seen {
  std::uintptr_t message = 0;
  KeyboardHookRecord record;
  bool shift_down = false;    // GetAsyncKeyState(VK_SHIFT), high bit
  bool caps_toggled = false;  // GetKeyState(VK_CAPITAL), low bit
};

// What the hook procedure number N saw; it swallows injected keys on request.
struct Recorder {
  std::mutex mutex;
  std::vector<Seen> seen;
  std::atomic<bool> swallow{false};

  std::size_t count() {
    std::lock_guard lock(mutex);
    return seen.size();
  }
  std::vector<Seen> all() {
    std::lock_guard lock(mutex);
    return seen;
  }
  void reset() {
    std::lock_guard lock(mutex);
    seen.clear();
    swallow = false;
  }
};

template <int N>
Recorder& recorder() {
  static Recorder r;
  return r;
}

template <int N>
std::intptr_t recording_proc(int code, std::uintptr_t wparam, std::intptr_t lparam) {
  if (code == kHcAction) {
    const auto& record = *reinterpret_cast<const KeyboardHookRecord*>(lparam);
    if (record.flags & kLlkhfInjected) {
      Seen s{wparam, record, (get_async_key_state(kVkShift) & 0x8000) != 0, (get_key_state(kVkCapital) & 1) != 0};
      Recorder& r = recorder<N>();
      {
        std::lock_guard lock(r.mutex);
        r.seen.push_back(s);
      }
      if (r.swallow) return 1;
    }
  }
  return call_next_hook(0, code, wparam, lparam);
}

// Hooks installed in the given order (the last one is called first) on a
// thread that runs the message loop until WM_QUIT and removes them then.
class HookThread {
 public:
  explicit HookThread(std::vector<KeyboardHookProc> procs) {
    std::promise<void> ready;
    thread_ = std::thread([this, procs, &ready] {
      for (KeyboardHookProc p : procs) hooks_.push_back(set_keyboard_hook(p));
      id_ = current_thread_id();
      ready.set_value();
      ThreadMessage msg;
      int r = 0;
      while ((r = get_message(msg)) > 0) {
        {
          std::lock_guard lock(mutex_);
          messages_.push_back(msg);
        }
        if (msg.message == kUnhookMessage) {
          HookHandle& h = hooks_.at(msg.wparam);
          unhooked_ = unhook_keyboard(h);
          unhooked_again_ = unhook_keyboard(h);
          h = 0;
          done_unhook_ = true;
        }
        translate_message(msg);
        dispatch_message(msg);
      }
      loop_result_ = r;
      for (HookHandle h : hooks_)
        if (h) unhook_keyboard(h);
    });
    ready.get_future().wait();
  }
  ~HookThread() { stop(); }

  bool installed() const {
    for (HookHandle h : hooks_)
      if (!h) return false;
    return !hooks_.empty();
  }
  std::uint32_t id() const { return id_; }
  // Removes hook `i` on its own thread; the first unhook's result and the second's.
  std::pair<bool, bool> unhook(std::size_t i) {
    done_unhook_ = false;
    EXPECT_TRUE(post_thread_message(id_, kUnhookMessage, i, 0));
    EXPECT_TRUE(eventually([&] { return done_unhook_.load(); }, wait_limit(10s)));
    return {unhooked_, unhooked_again_};
  }
  // Posts WM_QUIT and returns get_message()'s last result.
  int stop() {
    if (thread_.joinable()) {
      EXPECT_TRUE(post_thread_message(id_, kWmQuit, 0, 0));
      thread_.join();
    }
    return loop_result_;
  }
  std::vector<ThreadMessage> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  std::vector<HookHandle> hooks_;
  std::uint32_t id_ = 0;
  std::thread thread_;
  int loop_result_ = -2;
  std::mutex mutex_;
  std::vector<ThreadMessage> messages_;
  std::atomic<bool> done_unhook_{false};
  bool unhooked_ = false;
  bool unhooked_again_ = false;
};

// The parts of an event a scanner's keystroke fixes.
struct Keystroke {
  std::uint32_t vk = 0;
  std::uint32_t scan_code = 0;
  std::uintptr_t message = 0;
  bool up = false;
  bool injected = false;
  bool operator==(const Keystroke&) const = default;
};

void PrintTo(const Keystroke& k, std::ostream* os) {
  *os << (k.message == kWmKeyDown ? "down" : k.message == kWmKeyUp ? "up" : "message?") << " vk " << k.vk
      << " scan " << k.scan_code << (k.up ? " LLKHF_UP" : "") << (k.injected ? " LLKHF_INJECTED" : "");
}

std::vector<Keystroke> keystrokes(const std::vector<Seen>& seen) {
  std::vector<Keystroke> out;
  for (const Seen& s : seen)
    out.push_back({s.record.vk_code, s.record.scan_code, s.message, (s.record.flags & kLlkhfUp) != 0,
                   (s.record.flags & kLlkhfInjected) != 0});
  return out;
}

std::vector<Keystroke> expected_keystrokes(const std::vector<TypedKey>& keys) {
  std::vector<Keystroke> out;
  for (const TypedKey& k : keys) out.push_back({k.vk, k.scan_code, k.down ? kWmKeyDown : kWmKeyUp, !k.down, true});
  return out;
}

class Win32KeyboardHook : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder<0>().reset();
    recorder<1>().reset();
  }

  static void type(const std::vector<TypedKey>& keys, std::chrono::milliseconds gap = 2ms) {
    auto typed = type_keys(keys, gap);
    ASSERT_TRUE(typed.has_value()) << typed.error().text();
  }
  template <int N>
  static bool saw(std::size_t events) {
    return eventually([&] { return recorder<N>().count() >= events; }, wait_limit(10s));
  }
};

TEST_F(Win32KeyboardHook, ScannerKeysArriveWithTheirCodesFlagsAndRisingTimes) {
  HookThread hooks({&recording_proc<0>});
  ASSERT_TRUE(hooks.installed());
  const auto keys = scanner_keys("4607");  // and Enter
  // Presses 20 ms apart: more than the system tick's 15.6 ms on Windows.
  type(keys, 20ms);
  ASSERT_TRUE(saw<0>(10));
  auto seen = recorder<0>().all();
  EXPECT_EQ(keystrokes(seen), expected_keystrokes(keys));
  ASSERT_EQ(seen.size(), 10u);
  for (std::size_t i = 1; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(seen[i].record.time, seen[i - 1].record.time);
    if (i % 2 == 0) {
      EXPECT_GT(seen[i].record.time, seen[i - 2].record.time);
    }
  }
}

TEST_F(Win32KeyboardHook, CallNextHookPassesTheEventOnAndNotCallingItSwallowsIt) {
  // Hook 1 is the newer: the system calls it first, hook 0 only through it.
  HookThread hooks({&recording_proc<0>, &recording_proc<1>});
  ASSERT_TRUE(hooks.installed());
  type(scanner_keys("12", false));
  ASSERT_TRUE(saw<0>(4));
  EXPECT_EQ(keystrokes(recorder<0>().all()), keystrokes(recorder<1>().all()));

  recorder<1>().swallow = true;
  type(scanner_keys("3", false));
  ASSERT_TRUE(saw<1>(6));
  EXPECT_EQ(recorder<0>().count(), 4u);  // hook 1 returned without passing them on

  recorder<1>().swallow = false;
  type(scanner_keys("4", false));
  ASSERT_TRUE(saw<0>(6));
  EXPECT_EQ(keystrokes(recorder<0>().all()).back(), (Keystroke{'4', 0x05, kWmKeyUp, true, true}));
}

TEST_F(Win32KeyboardHook, KeyStatesInsideTheProcedureAreThoseBeforeTheEvent) {
  HookThread hooks({&recording_proc<0>});
  ASSERT_TRUE(hooks.installed());
  const TypedKey caps_down{kVkCapital, 0x3A, true}, caps_up{kVkCapital, 0x3A, false};
  std::vector<TypedKey> keys = scanner_keys("Ab", false);  // Shift, A, A, Shift, B, B
  for (const TypedKey& k : {caps_down, caps_up}) keys.push_back(k);
  for (const TypedKey& k : scanner_keys("c", false)) keys.push_back(k);
  for (const TypedKey& k : {caps_down, caps_up}) keys.push_back(k);  // Caps Lock as it was
  for (const TypedKey& k : scanner_keys("d", false)) keys.push_back(k);
  type(keys);
  ASSERT_TRUE(saw<0>(keys.size()));
  auto seen = recorder<0>().all();
  ASSERT_EQ(seen.size(), keys.size());

  std::vector<bool> shift, caps;
  const bool caps_before = seen.front().caps_toggled;
  for (const Seen& s : seen) {
    shift.push_back(s.shift_down);
    caps.push_back(s.caps_toggled != caps_before);
  }
  // Shift's own press sees it up, its release still down.
  EXPECT_EQ(shift, (std::vector<bool>{false, true, true, true, false, false, false, false, false, false, false,
                                      false, false, false}));
  // Caps Lock toggles at its press: the press sees the old state, its release the new.
  EXPECT_EQ(caps, (std::vector<bool>{false, false, false, false, false, false, false, true, true, true, true,
                                     false, false, false}));
}

TEST_F(Win32KeyboardHook, UnhookStopsDeliveryToThatHookOnly) {
  HookThread hooks({&recording_proc<0>, &recording_proc<1>});
  ASSERT_TRUE(hooks.installed());
  type(scanner_keys("1", false));
  ASSERT_TRUE(saw<0>(2));
  EXPECT_EQ(recorder<1>().count(), 2u);

  EXPECT_EQ(hooks.unhook(1), std::make_pair(true, false));  // a second unhook of it fails
  type(scanner_keys("2", false));
  // Hook 0, the older, is called last: once it has the keys, hook 1 would have had them.
  ASSERT_TRUE(saw<0>(4));
  EXPECT_EQ(recorder<1>().count(), 2u);
}

TEST(Win32ThreadMessages, PostedMessagesArriveAndQuitEndsGetMessageWithZero) {
  HookThread hooks({&recording_proc<0>});
  ASSERT_TRUE(hooks.installed());
  ASSERT_TRUE(post_thread_message(hooks.id(), kWmApp + 5, 7, -9));
  EXPECT_EQ(hooks.stop(), 0);
  auto messages = hooks.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, kWmApp + 5);
  EXPECT_EQ(messages[0].wparam, 7u);
  EXPECT_EQ(messages[0].lparam, -9);
}

TEST(Win32ThreadMessages, AQuitPostedRightAfterTheHookIsInstalledIsKept) {
  std::promise<std::uint32_t> installed;
  std::promise<void> posted;
  std::atomic<int> result{-2};
  std::thread t([&] {
    HookHandle hook = set_keyboard_hook(&recording_proc<0>);
    installed.set_value(hook ? current_thread_id() : 0);
    posted.get_future().wait();  // no message call before the quit is posted
    ThreadMessage msg;
    result = get_message(msg);
    unhook_keyboard(hook);
  });
  std::uint32_t id = installed.get_future().get();
  ASSERT_NE(id, 0u);
  const bool kept = post_thread_message(id, kWmQuit, 0, 0);
  posted.set_value();
  // A lost quit would leave the thread waiting: later ones end it.
  EXPECT_TRUE(eventually(
      [&] {
        if (result != -2) return true;
        if (!kept) post_thread_message(id, kWmQuit, 0, 0);
        return false;
      },
      wait_limit(10s)));
  t.join();
  EXPECT_TRUE(kept);
  EXPECT_EQ(result, 0);
}

TEST(Win32ThreadMessages, PostingFailsForAThreadWithoutAMessageQueue) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::promise<std::uint32_t> started;
  std::thread quiet([&] {
    started.set_value(current_thread_id());
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
  });
  std::uint32_t id = started.get_future().get();
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, current_thread_id());
  EXPECT_FALSE(post_thread_message(id, kWmQuit, 0, 0));
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  quiet.join();
}

TEST(Win32KeyboardHookInstall, ANullProcedureIsRefused) { EXPECT_EQ(set_keyboard_hook(nullptr), 0u); }

}  // namespace
}  // namespace morvane::platform
