// The simulated system keyboard behind platform/keyboard.h.
//
// What it simulates: the input stream of the whole system. Every key event is
// handed to each installed low-level hook in turn, newest hook first, on the
// hook's own thread (inside that thread's get_message), and is then delivered
// to "the focused application" unless a hook swallowed it. Delivered events
// are recorded so a test can check that every key was passed on. The key
// state (Shift, Ctrl, Alt down; Caps Lock toggled) changes after the hooks
// have seen an event, as on Windows. A hook that does not answer within
// kHookTimeoutMs is skipped and the key goes on (Windows' LowLevelHooksTimeout).
//
// How to drive it:
// - in-process: inject_key() from any thread other than a hook thread;
// - from outside: the Unix socket keyboard.sock under the platform folder,
//   opened by the first hook installed in a process (see keyboard_feed.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"

namespace morvane::platform::sim {

inline constexpr int kHookTimeoutMs = 1000;

struct KeyEvent {
  std::uint32_t vk = 0;
  bool down = true;
  bool sys = false;  // WM_SYSKEYDOWN / WM_SYSKEYUP (Alt held)
  std::uint32_t scan_code = 0;
};

struct InjectResult {
  int hooks_called = 0;  // hooks that answered in time
  bool delivered = false;  // reached the focused application
  // When the first hook that answered was called (mono_now), as the hook
  // itself would take the time.
  std::optional<MonoTime> hooked_at;
};

// Feeds one event through the installed hooks; returns once every hook has
// answered (or timed out). Events are serialised system-wide.
InjectResult inject_key(const KeyEvent& event);

struct DeliveredKey {
  std::uint32_t vk = 0;
  std::uintptr_t message = 0;  // WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP
};
// Every event delivered to the focused application so far, oldest first.
std::vector<DeliveredKey> delivered_keys();
void clear_delivered_keys();

// Hooks currently installed in this process.
std::size_t installed_hook_count();

// Injected failures and pauses of set_keyboard_hook (tests):
// fail: the next installs return 0 while set;
// gate: called on the installing thread before the hook is installed.
void set_hook_install_failure(bool fail);
void set_hook_install_gate(std::function<void()> gate);

// All keys up and Caps Lock off.
void reset_key_state();

}  // namespace morvane::platform::sim
