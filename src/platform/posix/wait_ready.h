// Waiting for a descriptor with a deadline: the one poll loop of the posix
// backend's sockets.
#pragma once

#include <chrono>
#include <optional>

#include "platform/fs.h"

namespace morvane::platform::posix {

using SteadyTime = std::chrono::steady_clock::time_point;

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT), at most until
// `deadline` (none: for ever). Past the deadline: kOsErrorTimeout
// (ETIMEDOUT) with the system's words for it. A `stop` descriptor (-1: none)
// that becomes readable ends the wait with ECANCELED, as a stop event ends a
// Win32 wait.
OsResult<void> wait_ready(int fd, short events, std::optional<SteadyTime> deadline, int stop = -1);

}  // namespace morvane::platform::posix
