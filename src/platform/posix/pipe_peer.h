// Who serves a pipe we connected to as a client. Private to the posix
// backend.
#pragma once

#include <sys/socket.h>

namespace morvane::platform::posix {

// Whether the peer of the connected Unix socket `fd` runs as our effective
// user (SO_PEERCRED); false when that cannot be learnt.
bool pipe_served_by_our_user(int fd);

// The call that reads the peer's credentials, replaceable so that a test
// can play a server of another user (platform/pipe_faults.h). Not locked:
// replace it only while no other thread connects to a pipe.
struct PipePeerCalls {
  int (*getsockopt)(int fd, int level, int name, void* value, socklen_t* size);
};
PipePeerCalls& pipe_peer_calls();
const PipePeerCalls& real_pipe_peer_calls();

}  // namespace morvane::platform::posix
