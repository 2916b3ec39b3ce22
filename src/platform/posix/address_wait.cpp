// posix backend of platform/address_wait.h: WaitOnAddress and WakeByAddress
// with Linux futexes (FUTEX_WAIT_PRIVATE / FUTEX_WAKE_PRIVATE).
#include "platform/address_wait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

namespace morvane::platform {

namespace {
// The futex word is the atomic's own storage: std::atomic<uint32_t> is
// lock-free and has the size and alignment of uint32_t.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

const std::uint32_t* word(const std::atomic<std::uint32_t>& value) {
  return reinterpret_cast<const std::uint32_t*>(&value);
}
}  // namespace

void wait_on_address(const std::atomic<std::uint32_t>& value, std::uint32_t expected,
                     std::chrono::milliseconds timeout) {
  if (value.load() != expected) return;
  if (timeout.count() <= 0) return;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  ts.tv_nsec = static_cast<long>((timeout.count() % 1000) * 1000000);
  // EAGAIN (already changed), EINTR and ETIMEDOUT all just end the wait.
  ::syscall(SYS_futex, word(value), FUTEX_WAIT_PRIVATE, expected, &ts, nullptr, 0);
}

void wake_by_address_all(std::atomic<std::uint32_t>& value) {
  ::syscall(SYS_futex, word(value), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
            nullptr, 0);
}

}  // namespace morvane::platform
