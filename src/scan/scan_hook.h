// Scanner control: the system-wide keyboard hook that gathers a scanner's fast
// keystrokes into codes and hands each finished code (Enter, at least four
// characters) to the scan consumer. Every key is passed on untouched.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/channel.h"
#include "platform/clock.h"

namespace morvane {

struct Core;

// A new code channel and scan consumer on every call; a hook thread when none
// runs or is starting.
void start_scanner(std::shared_ptr<Core> core);
// The hook half of start_scanner: `codes` becomes the code channel, and a
// hook thread is started when none runs or is starting.
void start_hook(Channel<std::string>::Sender codes);
// Drops the code channel (the consumer drains and ends) and tells the hook
// thread to quit.
void stop_scanner();
// A hook thread has installed its hook and not ended.
bool scanner_running();

// The hook thread's body; `start` is the number of the start that spawned it.
void keyboard_hook_thread(std::uint64_t start);
// WH_KEYBOARD_LL procedure.
std::intptr_t keyboard_hook_proc(int code, std::uintptr_t wparam, std::intptr_t lparam);

// Keys at most 50 ms apart (to the nanosecond) belong to one code; a last key
// later than now counts as no gap; without a last key the key is slow.
bool is_fast_key(std::optional<platform::MonoTime> last, platform::MonoTime now);

}  // namespace morvane
