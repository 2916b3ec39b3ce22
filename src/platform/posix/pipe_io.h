// Reads and writes on a connected stream socket that end by a deadline (and
// on a stop descriptor), and the address of a socket path: what the posix
// pipe server and the single-instance seat share. Private to the posix
// backend.
#pragma once

#include <sys/un.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/wait_ready.h"

namespace morvane::platform::posix {

// The AF_UNIX address of `path`; none when the path does not fit.
std::optional<sockaddr_un> socket_address(const std::string& path);

// recv() of up to `max` bytes once `fd` is readable (wait_ready's deadline
// and stop); an empty result is the peer's end of the stream.
OsResult<std::string> recv_some(int fd, std::size_t max, std::optional<SteadyTime> deadline, int stop = -1);
// send() until every byte is written, each wait as wait_ready's; a peer that
// went away is an error value, never SIGPIPE.
OsResult<void> send_all(int fd, std::string_view bytes, std::optional<SteadyTime> deadline, int stop = -1);

}  // namespace morvane::platform::posix
