// Address waits of platform/address_wait.h on Win32: WaitOnAddress and
// WakeByAddressAll (synchronization.lib).
#include "platform/address_wait.h"

#include <windows.h>

#include <synchapi.h>

namespace morvane::platform {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

void wait_on_address(const std::atomic<std::uint32_t>& value, std::uint32_t expected,
                     std::chrono::milliseconds timeout) {
  if (value.load() != expected) return;
  if (timeout.count() <= 0) return;
  const DWORD ms = timeout.count() >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(timeout.count());
  // A wake, a change, a time-out or a spurious return all just end the wait.
  WaitOnAddress(const_cast<std::atomic<std::uint32_t>*>(&value), &expected, sizeof expected, ms);
}

void wake_by_address_all(std::atomic<std::uint32_t>& value) { WakeByAddressAll(&value); }

}  // namespace morvane::platform
