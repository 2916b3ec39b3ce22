// Who is at the other end of a pipe's Unix socket: the server a client
// reached, or the client a server took. Private to the posix backend.
#pragma once

#include <sys/socket.h>

#include <string>

#include "platform/call_table.h"
#include "platform/fs.h"

namespace morvane::platform::posix {

// The call that reads the peer's credentials, replaceable
// (platform/call_table.h) so that a test can play a server of another user
// (platform/pipe_faults.h).
struct PipePeerCalls {
  int (*getsockopt)(int fd, int level, int name, void* value, socklen_t* size);
};
CallTable<PipePeerCalls>& pipe_peer_calls();

// Whether the peer of the connected Unix socket `fd` runs as our effective
// user (SO_PEERCRED, read through `calls`); false when that cannot be learnt.
bool peer_is_our_user(int fd, const PipePeerCalls& calls);

// The program file of the process at the other end of `fd`: the pid that
// SO_PEERCRED gives (the process that listened, for a client's socket) and
// the link /proc/PID/exe.
OsResult<std::string> peer_program_path(int fd);

// The server of a pipe we connected to, as its client asks: through
// pipe_peer_calls(), so that a test's server of another user is seen.
inline bool pipe_served_by_our_user(int fd) { return peer_is_our_user(fd, pipe_peer_calls()); }

}  // namespace morvane::platform::posix
