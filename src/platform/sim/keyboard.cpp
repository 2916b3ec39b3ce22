// Simulation (platform/sim) of platform/keyboard.h: WH_KEYBOARD_LL hooks and
// their message loops in memory, on the thread and clock contracts.
// The simulated system keyboard: hooks, per-thread message queues, key state.
#include "platform/sim/keyboard_sim.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/sim/keyboard_feed.h"

namespace morvane::platform {

namespace {

// One call of a hook procedure, handed to the hook's thread.
struct HookCall {
  KeyboardHookProc proc = nullptr;
  std::uintptr_t wparam = 0;
  KeyboardHookRecord record;
  bool done = false;
  bool passed_on = false;  // the procedure called call_next_hook
  std::intptr_t result = 0;
  MonoTime called_at{};  // set by the hook's thread before the procedure runs
};

struct PostedMessage {
  ThreadMessage msg;
};

using QueueItem = std::variant<PostedMessage, std::shared_ptr<HookCall>>;

struct ThreadQueue {
  std::mutex mutex;
  std::condition_variable wake;  // items arrived, or a hook call finished
  std::deque<QueueItem> items;
};

struct Hook {
  HookHandle handle = 0;
  KeyboardHookProc proc = nullptr;
  std::uint32_t thread_id = 0;
  std::shared_ptr<ThreadQueue> queue;
};

struct System {
  std::mutex mutex;
  std::map<std::uint32_t, std::shared_ptr<ThreadQueue>> queues;
  std::map<std::thread::id, std::uint32_t> thread_ids;  // the system's thread → ours
  std::vector<Hook> hooks;  // newest first
  HookHandle next_handle = 1;
  bool fail_install = false;
  std::function<void()> install_gate;
  std::deque<sim::DeliveredKey> delivered;  // the newest kDeliveredKept

  std::mutex input_mutex;  // one event at a time through the whole system

  std::array<std::atomic<bool>, 256> down{};
  std::atomic<bool> caps_toggled{false};
};

System& sys() {
  static System* s = new System;  // lives to the end of the process
  return *s;
}

constexpr std::size_t kDeliveredKept = 100000;

std::atomic<std::uint32_t> g_next_thread_id{1000};

std::uint32_t new_thread_id() {
  for (;;) {
    std::uint32_t id = g_next_thread_id.fetch_add(1);
    if (id != 0 && id != 0xFFFFFFFFu) return id;
  }
}

// The end of a thread that has an id: its queue goes with it, and so do its
// hooks, as on Windows. The destructor reads nothing of the object's own:
// MinGW-w64 runs thread_local destructors after it has freed the thread's
// storage, so the thread is found by the system's id instead.
struct ThreadEnd {
  ~ThreadEnd() {
    System& s = sys();
    std::lock_guard lock(s.mutex);
    auto it = s.thread_ids.find(std::this_thread::get_id());
    if (it == s.thread_ids.end()) return;
    const std::uint32_t id = it->second;
    s.thread_ids.erase(it);
    s.queues.erase(id);
    std::erase_if(s.hooks, [&](const Hook& h) { return h.thread_id == id; });
  }
};

thread_local std::uint32_t t_thread_id = 0;  // none taken yet
thread_local ThreadEnd t_thread_end;
thread_local HookCall* t_current_call = nullptr;

std::uint32_t own_thread_id() {
  if (t_thread_id == 0) {
    t_thread_id = new_thread_id();
    (void)&t_thread_end;  // its first use arranges its destructor at the thread's end
    System& s = sys();
    std::lock_guard lock(s.mutex);
    s.thread_ids[std::this_thread::get_id()] = t_thread_id;
  }
  return t_thread_id;
}

std::shared_ptr<ThreadQueue> own_queue() {
  const std::uint32_t id = own_thread_id();
  System& s = sys();
  std::lock_guard lock(s.mutex);
  std::shared_ptr<ThreadQueue>& queue = s.queues[id];
  if (!queue) queue = std::make_shared<ThreadQueue>();
  return queue;
}

bool is_down(std::uint32_t vk) { return vk < 256 && sys().down[vk].load(); }

// The generic Shift, Ctrl and Alt codes answer for either side.
bool key_down_any_side(std::uint32_t vk) {
  switch (vk) {
    case kVkShift: return is_down(kVkShift) || is_down(kVkLShift) || is_down(kVkRShift);
    case kVkControl: return is_down(kVkControl) || is_down(0xA2) || is_down(0xA3);
    case kVkMenu: return is_down(kVkMenu) || is_down(0xA4) || is_down(0xA5);
    default: return is_down(vk);
  }
}

void apply_key_state(const sim::KeyEvent& e) {
  if (e.vk >= 256) return;
  System& s = sys();
  bool was_down = s.down[e.vk].exchange(e.down);
  if (e.vk == kVkCapital && e.down && !was_down) s.caps_toggled = !s.caps_toggled.load();
}

std::uint32_t tick_ms() {
  auto since = mono_now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms) & 0xFFFFFFFFu);
}

// Runs one hook on its thread and waits for its answer within the timeout.
// Returns the finished call, or none when the hook did not answer in time.
std::shared_ptr<HookCall> call_hook(const Hook& hook, std::uintptr_t wparam, const KeyboardHookRecord& rec) {
  auto call = std::make_shared<HookCall>();
  call->proc = hook.proc;
  call->wparam = wparam;
  call->record = rec;
  std::unique_lock lock(hook.queue->mutex);
  hook.queue->items.push_back(call);
  hook.queue->wake.notify_all();
  bool answered = hook.queue->wake.wait_for(lock, std::chrono::milliseconds(sim::kHookTimeoutMs),
                                            [&] { return call->done; });
  if (!answered) return nullptr;
  return call;
}

void run_hook_call(ThreadQueue& q, HookCall& call) {
  t_current_call = &call;
  call.called_at = mono_now();
  std::intptr_t result =
      call.proc(kHcAction, call.wparam, reinterpret_cast<std::intptr_t>(&call.record));
  t_current_call = nullptr;
  std::lock_guard lock(q.mutex);
  call.result = result;
  call.done = true;
  q.wake.notify_all();
}

}  // namespace

HookHandle set_keyboard_hook(KeyboardHookProc proc) {
  System& s = sys();
  std::function<void()> gate;
  {
    std::lock_guard lock(s.mutex);
    gate = s.install_gate;
  }
  if (gate) gate();
  if (!proc) return 0;
  auto queue = own_queue();
  const std::uint32_t thread_id = own_thread_id();
  HookHandle handle = 0;
  {
    std::lock_guard lock(s.mutex);
    if (s.fail_install) return 0;
    handle = s.next_handle++;
    s.hooks.insert(s.hooks.begin(), Hook{handle, proc, thread_id, queue});
  }
  // The outside door of the keyboard; a hook works without it.
  (void)sim::ensure_keyboard_feed();
  return handle;
}

bool unhook_keyboard(HookHandle hook) {
  System& s = sys();
  std::lock_guard lock(s.mutex);
  return std::erase_if(s.hooks, [&](const Hook& h) { return h.handle == hook; }) > 0;
}

std::intptr_t call_next_hook(HookHandle, int, std::uintptr_t, std::intptr_t) {
  // The injector calls the remaining hooks itself once this one returns.
  if (t_current_call) t_current_call->passed_on = true;
  return 0;
}

std::int16_t get_async_key_state(std::uint32_t vk) {
  return key_down_any_side(vk) ? static_cast<std::int16_t>(-32768) : std::int16_t{0};
}

std::int16_t get_key_state(std::uint32_t vk) {
  int state = key_down_any_side(vk) ? 0x8000 : 0;
  if (vk == kVkCapital && sys().caps_toggled.load()) state |= 1;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(state));
}

std::uint32_t current_thread_id() { return own_thread_id(); }

int get_message(ThreadMessage& msg) {
  auto q = own_queue();
  for (;;) {
    std::unique_lock lock(q->mutex);
    q->wake.wait(lock, [&] { return !q->items.empty(); });
    QueueItem item = std::move(q->items.front());
    q->items.pop_front();
    lock.unlock();
    if (auto* call = std::get_if<std::shared_ptr<HookCall>>(&item)) {
      run_hook_call(*q, **call);
      continue;
    }
    msg = std::get<PostedMessage>(item).msg;
    return msg.message == kWmQuit ? 0 : 1;
  }
}

void translate_message(const ThreadMessage&) {}
void dispatch_message(const ThreadMessage&) {}

bool post_thread_message(std::uint32_t thread_id, std::uint32_t message, std::uintptr_t wparam,
                         std::intptr_t lparam) {
  std::shared_ptr<ThreadQueue> q;
  {
    System& s = sys();
    std::lock_guard lock(s.mutex);
    auto it = s.queues.find(thread_id);
    if (it == s.queues.end()) return false;  // ERROR_INVALID_THREAD_ID
    q = it->second;
  }
  std::lock_guard lock(q->mutex);
  q->items.push_back(PostedMessage{ThreadMessage{message, wparam, lparam}});
  q->wake.notify_all();
  return true;
}

}  // namespace morvane::platform

namespace morvane::platform::sim {

InjectResult inject_key(const KeyEvent& event) {
  System& s = sys();
  std::lock_guard input(s.input_mutex);
  std::vector<Hook> hooks;
  {
    std::lock_guard lock(s.mutex);
    hooks = s.hooks;
  }
  std::uintptr_t wparam = event.down ? (event.sys ? kWmSysKeyDown : kWmKeyDown)
                                     : (event.sys ? kWmSysKeyUp : kWmKeyUp);
  KeyboardHookRecord rec;
  rec.vk_code = event.vk;
  rec.scan_code = event.scan_code;
  rec.flags = event.down ? 0u : 0x80u;
  rec.time = tick_ms();

  InjectResult result;
  bool swallowed = false;
  for (const Hook& hook : hooks) {
    auto call = call_hook(hook, wparam, rec);
    if (!call) continue;  // timed out: the system goes on without it
    ++result.hooks_called;
    if (!result.hooked_at) result.hooked_at = call->called_at;
    if (!call->passed_on && call->result != 0) {
      swallowed = true;
      break;
    }
  }
  apply_key_state(event);
  result.delivered = !swallowed;
  if (result.delivered) {
    std::lock_guard lock(s.mutex);
    s.delivered.push_back(DeliveredKey{event.vk, wparam});
    if (s.delivered.size() > kDeliveredKept) s.delivered.pop_front();
  }
  return result;
}

std::vector<DeliveredKey> delivered_keys() {
  std::lock_guard lock(sys().mutex);
  return {sys().delivered.begin(), sys().delivered.end()};
}

void clear_delivered_keys() {
  std::lock_guard lock(sys().mutex);
  sys().delivered.clear();
}

std::size_t installed_hook_count() {
  std::lock_guard lock(sys().mutex);
  return sys().hooks.size();
}

void set_hook_install_failure(bool fail) {
  std::lock_guard lock(sys().mutex);
  sys().fail_install = fail;
}

void set_hook_install_gate(std::function<void()> gate) {
  std::lock_guard lock(sys().mutex);
  sys().install_gate = std::move(gate);
}

void reset_key_state() {
  for (auto& d : sys().down) d = false;
  sys().caps_toggled = false;
}

}  // namespace morvane::platform::sim
