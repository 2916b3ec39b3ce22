/*
 * Collects key-downs on a dedicated hook thread and sends finished codes into a channel read by
 * the consumer thread. Three process-wide slots, each with its own mutex, hold the channel's
 * sender, the state of the hook thread and the code being typed. Starting again swaps the sender
 * while a running hook thread stays, so its next code goes to the new consumer. Stopping drops the
 * sender first and then tells the thread to quit.
 */
#include "scan/scan_hook.h"

#include <chrono>
#include <mutex>
#include <string>
#include <utility>

#include "core/channel.h"
#include "core/fatal.h"
#include "platform/keyboard.h"
#include "platform/thread.h"
#include "scan/key_table.h"
#include "scan/scan_consumer.h"

namespace morvane {

namespace {

constexpr std::uint32_t kStarting = 0xFFFFFFFFu;
constexpr std::size_t kMinCodeLength = 4;

struct SenderSlot {
  std::mutex mutex;
  std::optional<Channel<std::string>::Sender> sender;
};

// The id goes from 0 to kStarting in start_hook and to the thread id once the hook is installed.
// It returns to 0 on a stop, a failed hook or the thread's end.
struct HookThreadSlot {
  std::mutex mutex;
  std::uint32_t id = 0;      // 0: none; kStarting: being started; else the thread id
  std::uint64_t start = 0;   // the start whose thread may take the slot
};

struct KeyBuffer {
  std::mutex mutex;
  std::string text;
  std::optional<platform::MonoTime> last;
  KeyBuffer() { text.reserve(256); }  // keeps the hook's common path free of allocation
};

// Process-wide, never destroyed: the hook may run while the process exits.
SenderSlot& sender_slot() {
  static auto* s = new SenderSlot;
  return *s;
}
HookThreadSlot& thread_slot() {
  static auto* s = new HookThreadSlot;
  return *s;
}
KeyBuffer& key_buffer() {
  static auto* b = new KeyBuffer;
  return *b;
}

// Runs with the key buffer locked, so the lock order is buffer, then sender. Code holding the
// sender's mutex must not take the buffer's.
void send_code(const std::string& code) {
  SenderSlot& s = sender_slot();
  std::lock_guard lock(s.mutex);
  if (s.sender) s.sender->send(code);  // a consumer that is gone drops it
}

void take_key(std::uint32_t vk, bool shift, bool caps, platform::MonoTime now) {
  KeyBuffer& b = key_buffer();
  std::lock_guard lock(b.mutex);
  bool fast = is_fast_key(b.last, now);
  if (vk == platform::kVkReturn) {
    // The Enter must be fast too: a code followed by an Enter 60 ms later is cleared without being
    // sent.
    if (fast && b.text.size() >= kMinCodeLength) send_code(b.text);
    b.text.clear();
    return;
  }
  // A slow key starts a new code with itself as the first character, which keeps ordinary typing
  // from piling up.
  if (!fast) b.text.clear();
  if (char c = key_character(vk, shift, caps)) b.text.push_back(c);
  // Set even for keys that add no character, so a Shift pressed between two characters counts as a
  // link in the chain.
  b.last = now;
}

}  // namespace

bool is_fast_key(std::optional<platform::MonoTime> last, platform::MonoTime now) {
  if (!last) return false;
  if (*last > now) return true;
  // A gap of exactly 50,000,000 ns is still fast; one nanosecond more is slow.
  return now - *last <= std::chrono::nanoseconds(50'000'000);
}

std::intptr_t keyboard_hook_proc(int code, std::uintptr_t wparam, std::intptr_t lparam) {
  if (code == platform::kHcAction &&
      (wparam == platform::kWmKeyDown || wparam == platform::kWmSysKeyDown)) {
    bool shift = (platform::get_async_key_state(platform::kVkShift) & 0x8000) != 0;
    bool caps = (platform::get_key_state(platform::kVkCapital) & 1) != 0;
    std::uint32_t vk = reinterpret_cast<const platform::KeyboardHookRecord*>(lparam)->vk_code;
    take_key(vk, shift, caps, platform::mono_now());
  }
  return platform::call_next_hook(0, code, wparam, lparam);
}

void keyboard_hook_thread(std::uint64_t start) {
  HookThreadSlot& slot = thread_slot();
  platform::HookHandle hook = platform::set_keyboard_hook(keyboard_hook_proc);
  std::uint32_t me = platform::current_thread_id();
  {
    std::lock_guard lock(slot.mutex);
    // Example: start 1 is stopped while still starting and start 2 follows. The id is kStarting
    // again, but the start number is now 2, so thread 1 removes its hook and leaves the slot to
    // thread 2.
    bool current = slot.id == kStarting && slot.start == start;
    if (!hook || !current) {
      // A start that was stopped (or replaced) meanwhile leaves no hook behind.
      if (current) slot.id = 0;
      if (hook) platform::unhook_keyboard(hook);
      return;
    }
    slot.id = me;
  }
  platform::ThreadMessage msg;
  // Windows calls a low-level keyboard hook through the message loop of the thread that installed
  // it, so this loop must keep running. WM_QUIT makes the call return 0, an error gives -1; both
  // end it.
  while (platform::get_message(msg) > 0) {
    platform::translate_message(msg);
    platform::dispatch_message(msg);
  }
  platform::unhook_keyboard(hook);
  std::lock_guard lock(slot.mutex);
  // After a stop the slot may already belong to a newer thread, whose id must stay.
  if (slot.id == me) slot.id = 0;
}

void start_hook(Channel<std::string>::Sender codes) {
  std::optional<Channel<std::string>::Sender> previous;
  {
    SenderSlot& s = sender_slot();
    std::lock_guard lock(s.mutex);
    previous = std::exchange(s.sender, std::move(codes));
  }
  previous.reset();  // the previous consumer drains and ends
  std::optional<std::uint64_t> spawn;
  {
    HookThreadSlot& slot = thread_slot();
    std::lock_guard lock(slot.mutex);
    if (slot.id == 0) {
      // Marked under the lock, so that a second call before the thread is up does not start
      // another.
      slot.id = kStarting;
      spawn = ++slot.start;
    }
  }
  if (!spawn) return;
  std::uint64_t start = *spawn;
  if (auto r = platform::spawn_detached([start] { keyboard_hook_thread(start); }); !r)
    fatal("Не удалось запустить поток клавиатуры: " + r.error(),
          "«Морвейн» будет закрыт: не удалось начать слушать сканер.");
}

void start_scanner(std::shared_ptr<Core> core) {
  auto [tx, rx] = Channel<std::string>::create();
  start_hook(std::move(tx));
  // Shared ownership keeps the lambda copyable; its body moves the receiver out once.
  auto receiver = std::make_shared<Channel<std::string>::Receiver>(std::move(rx));
  if (auto r = platform::spawn_detached([receiver, core] { wb_scan_consumer(std::move(*receiver), core); });
      !r)
    fatal("Не удалось запустить обработку сканов: " + r.error(),
          "«Морвейн» будет закрыт: не удалось запустить обработку сканов.");
}

void stop_scanner() {
  std::optional<Channel<std::string>::Sender> previous;
  {
    SenderSlot& s = sender_slot();
    std::lock_guard lock(s.mutex);
    previous = std::exchange(s.sender, std::nullopt);
  }
  previous.reset();  // outside the slot lock: the hook never waits on it
  HookThreadSlot& slot = thread_slot();
  std::lock_guard lock(slot.mutex);
  if (slot.id != 0) {
    if (slot.id != kStarting) platform::post_thread_message(slot.id, platform::kWmQuit, 0, 0);
    // Cleared without waiting for the thread to end, so a start right after this can spawn a new
    // one.
    slot.id = 0;
  }
}

bool scanner_running() {
  HookThreadSlot& slot = thread_slot();
  std::lock_guard lock(slot.mutex);
  return slot.id != 0 && slot.id != kStarting;
}

}  // namespace morvane
