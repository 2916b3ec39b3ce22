// The system-wide low-level keyboard hook (WH_KEYBOARD_LL) and what goes with
// it: the thread's message loop that the hook is called from, the key-state
// queries, posting a quit message to another thread.
//
// Windows semantics kept:
// - The hook procedure is called on the thread that installed the hook, from
//   inside its get_message(), once for every key event of the whole system,
//   before the event reaches the focused application.
// - A procedure passes the event on by returning call_next_hook()'s result;
//   returning non-zero without calling it swallows the key.
// - Key-state queries made inside the procedure answer as the system stood
//   before this event (a Shift key-down sees Shift still up).
// - post_thread_message() fails for a thread id that has no message queue;
//   a thread that has installed a hook has one.
//
// The simulation (platform/sim/keyboard_sim.h) stands in for the system keyboard where the
// simulated devices are built in.
#pragma once

#include <cstdint>

namespace morvane::platform {

// Message and hook codes with their Windows values.
inline constexpr int kHcAction = 0;
inline constexpr std::uintptr_t kWmKeyDown = 0x0100;
inline constexpr std::uintptr_t kWmKeyUp = 0x0101;
inline constexpr std::uintptr_t kWmSysKeyDown = 0x0104;
inline constexpr std::uintptr_t kWmSysKeyUp = 0x0105;
inline constexpr std::uint32_t kWmQuit = 0x0012;

// Virtual-key codes used by the program.
inline constexpr std::uint32_t kVkReturn = 0x0D;
inline constexpr std::uint32_t kVkShift = 0x10;
inline constexpr std::uint32_t kVkControl = 0x11;
inline constexpr std::uint32_t kVkMenu = 0x12;
inline constexpr std::uint32_t kVkCapital = 0x14;
inline constexpr std::uint32_t kVkLShift = 0xA0;
inline constexpr std::uint32_t kVkRShift = 0xA1;

// LLKHF_* bits of KeyboardHookRecord::flags.
inline constexpr std::uint32_t kLlkhfExtended = 0x01;  // an extended key (keypad Enter, arrows)
inline constexpr std::uint32_t kLlkhfInjected = 0x10;  // sent by a program (SendInput), not a device
inline constexpr std::uint32_t kLlkhfAltDown = 0x20;
inline constexpr std::uint32_t kLlkhfUp = 0x80;  // a key release

// KBDLLHOOKSTRUCT: the key record that lParam points to.
struct KeyboardHookRecord {
  std::uint32_t vk_code = 0;
  std::uint32_t scan_code = 0;  // the hardware scan code (set 1)
  std::uint32_t flags = 0;      // kLlkhf* bits
  std::uint32_t time = 0;       // milliseconds of the system tick count
  std::uintptr_t extra_info = 0;
};

// HOOKPROC for WH_KEYBOARD_LL: nCode, wParam (the message), lParam (a pointer
// to a KeyboardHookRecord).
using KeyboardHookProc = std::intptr_t (*)(int code, std::uintptr_t wparam, std::intptr_t lparam);

// HHOOK; 0 is no hook.
using HookHandle = std::uintptr_t;

// SetWindowsHookExW(WH_KEYBOARD_LL, proc, the program's module, 0) on the
// calling thread, which has its message queue from then on (a quit posted to
// it before its first get_message() waits there). 0 on failure.
HookHandle set_keyboard_hook(KeyboardHookProc proc);
// UnhookWindowsHookEx.
bool unhook_keyboard(HookHandle hook);
// CallNextHookEx: passes the event on to the next hook and the application.
std::intptr_t call_next_hook(HookHandle hook, int code, std::uintptr_t wparam, std::intptr_t lparam);

// GetAsyncKeyState: the high bit (0x8000) set while the key is down.
std::int16_t get_async_key_state(std::uint32_t vk);
// GetKeyState: the high bit while down, the low bit (1) while toggled on.
std::int16_t get_key_state(std::uint32_t vk);

// MSG, reduced to what a thread message loop carries.
struct ThreadMessage {
  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
};

// GetCurrentThreadId: never 0 and never 0xFFFFFFFF.
std::uint32_t current_thread_id();
// GetMessageW(msg, nullptr, 0, 0): > 0 for a message, 0 for WM_QUIT, -1 on
// an error. Hook procedures of this thread run inside it.
int get_message(ThreadMessage& msg);
// TranslateMessage and DispatchMessageW (thread messages have no window).
void translate_message(const ThreadMessage& msg);
void dispatch_message(const ThreadMessage& msg);
// PostThreadMessageW.
bool post_thread_message(std::uint32_t thread_id, std::uint32_t message, std::uintptr_t wparam,
                         std::intptr_t lparam);

}  // namespace morvane::platform
