// The low-level keyboard hook of platform/keyboard.h on Win32:
// SetWindowsHookExW(WH_KEYBOARD_LL), CallNextHookEx, UnhookWindowsHookEx,
// GetAsyncKeyState, GetKeyState, GetCurrentThreadId, the thread's message
// loop (GetMessageW, TranslateMessage, DispatchMessageW) and
// PostThreadMessageW. Built when the simulated keyboard (platform/sim) is not.
#include "platform/keyboard.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <type_traits>
#include <utility>

namespace morvane::platform {

static_assert(kHcAction == HC_ACTION);
static_assert(kWmKeyDown == WM_KEYDOWN && kWmKeyUp == WM_KEYUP);
static_assert(kWmSysKeyDown == WM_SYSKEYDOWN && kWmSysKeyUp == WM_SYSKEYUP);
static_assert(kWmQuit == WM_QUIT);
static_assert(kVkReturn == VK_RETURN && kVkShift == VK_SHIFT && kVkControl == VK_CONTROL && kVkMenu == VK_MENU);
static_assert(kVkCapital == VK_CAPITAL && kVkLShift == VK_LSHIFT && kVkRShift == VK_RSHIFT);
static_assert(kLlkhfExtended == LLKHF_EXTENDED && kLlkhfInjected == LLKHF_INJECTED);
static_assert(kLlkhfAltDown == LLKHF_ALTDOWN && kLlkhfUp == LLKHF_UP);
// A HOOKPROC's arguments and result are ours; the record is copied field by field.
static_assert(std::is_same_v<LRESULT, std::intptr_t> && std::is_same_v<WPARAM, std::uintptr_t> &&
              std::is_same_v<LPARAM, std::intptr_t>);
static_assert(sizeof(HookHandle) == sizeof(HHOOK));
static_assert(sizeof(UINT) == sizeof(std::uint32_t) && sizeof(DWORD) == sizeof(std::uint32_t));

namespace {

// The system calls a HOOKPROC without telling it which hook it belongs to, so
// each installed procedure gets a trampoline of its own from a small fixed set.
constexpr std::size_t kHookSlots = 8;

struct HookSlot {
  std::atomic<KeyboardHookProc> proc{nullptr};  // set while the slot is taken
  HHOOK hook = nullptr;
};

struct HookSlots {
  std::mutex mutex;  // taking and freeing slots
  std::array<HookSlot, kHookSlots> slot;
};

// Never destroyed: a hook may still be called while the process exits.
HookSlots& hook_slots() {
  static auto* s = new HookSlots;
  return *s;
}

// One procedure call under way on this thread: its copy of the record and the
// system's lParam that call_next_hook passes on in its place. Calls nest when
// the next hook in the chain is on the same thread.
struct CallInFlight {
  const KeyboardHookRecord* copy = nullptr;
  LPARAM original = 0;
  CallInFlight* outer = nullptr;
};

thread_local CallInFlight* t_call = nullptr;

LRESULT run_hook(const HookSlot& slot, int code, WPARAM wparam, LPARAM lparam) {
  KeyboardHookProc proc = slot.proc.load();
  if (!proc || lparam == 0) return CallNextHookEx(nullptr, code, wparam, lparam);
  const auto* in = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
  KeyboardHookRecord record;
  record.vk_code = in->vkCode;
  record.scan_code = in->scanCode;
  record.flags = in->flags;
  record.time = in->time;
  record.extra_info = in->dwExtraInfo;
  CallInFlight call{&record, lparam, t_call};
  t_call = &call;
  LRESULT result = proc(code, wparam, reinterpret_cast<std::intptr_t>(&record));
  t_call = call.outer;
  return result;
}

template <std::size_t I>
LRESULT CALLBACK hook_trampoline(int code, WPARAM wparam, LPARAM lparam) {
  return run_hook(hook_slots().slot[I], code, wparam, lparam);
}

template <std::size_t... I>
constexpr std::array<HOOKPROC, sizeof...(I)> make_trampolines(std::index_sequence<I...>) {
  return {&hook_trampoline<I>...};
}

constexpr auto kTrampolines = make_trampolines(std::make_index_sequence<kHookSlots>{});

MSG to_msg(const ThreadMessage& m) {
  MSG msg{};
  msg.message = m.message;
  msg.wParam = m.wparam;
  msg.lParam = m.lparam;
  return msg;
}

}  // namespace

HookHandle set_keyboard_hook(KeyboardHookProc proc) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The thread's message queue now, not at its first GetMessageW: a WM_QUIT
  // posted in between would otherwise fail and leave the hook running.
  MSG peeked;
  PeekMessageW(&peeked, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  HookSlots& slots = hook_slots();
  std::size_t i = 0;
  {
    std::lock_guard lock(slots.mutex);
    while (i < kHookSlots && slots.slot[i].proc.load()) ++i;
    if (i == kHookSlots) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    slots.slot[i].proc = proc;  // before the hook: its first call finds it
  }
  // A module handle, because some Windows versions refuse a global hook
  // without one (ERROR_HOOK_NEEDS_HMOD) even though a low-level hook is
  // never loaded into another process.
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, kTrampolines[i], GetModuleHandleW(nullptr), 0);
  std::lock_guard lock(slots.mutex);
  if (!hook) {
    slots.slot[i].proc = nullptr;
    return 0;
  }
  slots.slot[i].hook = hook;
  return reinterpret_cast<HookHandle>(hook);
}

bool unhook_keyboard(HookHandle hook) {
  HHOOK h = reinterpret_cast<HHOOK>(hook);
  if (!h || !UnhookWindowsHookEx(h)) return false;
  HookSlots& slots = hook_slots();
  std::lock_guard lock(slots.mutex);
  for (HookSlot& slot : slots.slot)
    if (slot.hook == h) {
      slot.hook = nullptr;
      slot.proc = nullptr;
    }
  return true;
}

std::intptr_t call_next_hook(HookHandle hook, int code, std::uintptr_t wparam, std::intptr_t lparam) {
  LPARAM passed = lparam;
  for (const CallInFlight* c = t_call; c; c = c->outer)
    if (reinterpret_cast<LPARAM>(c->copy) == lparam) {
      passed = c->original;
      break;
    }
  return CallNextHookEx(reinterpret_cast<HHOOK>(hook), code, wparam, passed);
}

std::int16_t get_async_key_state(std::uint32_t vk) { return GetAsyncKeyState(static_cast<int>(vk)); }

std::int16_t get_key_state(std::uint32_t vk) { return GetKeyState(static_cast<int>(vk)); }

std::uint32_t current_thread_id() { return GetCurrentThreadId(); }

int get_message(ThreadMessage& msg) {
  MSG m{};
  BOOL r = GetMessageW(&m, nullptr, 0, 0);
  if (r != -1) msg = ThreadMessage{m.message, m.wParam, m.lParam};
  return r;
}

void translate_message(const ThreadMessage& msg) {
  MSG m = to_msg(msg);
  TranslateMessage(&m);
}

void dispatch_message(const ThreadMessage& msg) {
  MSG m = to_msg(msg);
  DispatchMessageW(&m);
}

bool post_thread_message(std::uint32_t thread_id, std::uint32_t message, std::uintptr_t wparam,
                         std::intptr_t lparam) {
  return PostThreadMessageW(thread_id, message, wparam, lparam) != 0;
}

}  // namespace morvane::platform
