// Waiting on a 32-bit value until another thread changes it, with a time
// limit: WaitOnAddress and WakeByAddressAll on Windows, a futex on posix. Like
// WaitOnAddress the wait may end early (spuriously); callers recheck.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace morvane::platform {

// Returns when `value` differs from `expected`, when woken, or after `timeout`.
void wait_on_address(const std::atomic<std::uint32_t>& value, std::uint32_t expected,
                     std::chrono::milliseconds timeout);

// Wakes every thread waiting on `value`.
void wake_by_address_all(std::atomic<std::uint32_t>& value);

}  // namespace morvane::platform
