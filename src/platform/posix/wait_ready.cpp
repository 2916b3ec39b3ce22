// posix backend: poll(2) on one descriptor until a deadline.
#include "platform/posix/wait_ready.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/os_error.h"

namespace morvane::platform::posix {

namespace {

OsError timeout_error() { return os_error(kOsErrorTimeout, "poll"); }

}  // namespace

OsResult<void> wait_ready(int fd, short events, std::optional<SteadyTime> deadline) {
  pollfd p{fd, events, 0};
  for (;;) {
    int ms = -1;
    if (deadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::unexpected(timeout_error());
      ms = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1 << 30));
    }
    int rc = ::poll(&p, 1, ms);
    if (rc > 0) return {};
    if (rc < 0 && errno != EINTR) return std::unexpected(last_os_error("poll"));
  }
}

}  // namespace morvane::platform::posix
