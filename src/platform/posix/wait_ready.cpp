// posix backend: poll(2) on one descriptor (and a stop descriptor) until a deadline.
#include "platform/posix/wait_ready.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/os_error.h"

namespace morvane::platform::posix {

namespace {

OsError timeout_error() { return os_error(kOsErrorTimeout); }

}  // namespace

OsResult<void> wait_ready(int fd, short events, std::optional<SteadyTime> deadline, int stop) {
  // poll skips an entry whose descriptor is negative: without a stop, one entry counts.
  pollfd p[2] = {{fd, events, 0}, {stop, POLLIN, 0}};
  for (;;) {
    int ms = -1;
    if (deadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::unexpected(timeout_error());
      ms = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1 << 30));
    }
    int rc = ::poll(p, 2, ms);
    if (rc > 0 && p[1].revents != 0) return std::unexpected(os_error(ECANCELED));
    if (rc > 0) return {};
    if (rc < 0 && errno != EINTR) return std::unexpected(last_os_error());
  }
}

}  // namespace morvane::platform::posix
