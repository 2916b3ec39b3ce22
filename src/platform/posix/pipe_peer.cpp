// pipe_peer.h: getsockopt(SO_PEERCRED) and geteuid.
#include "platform/posix/pipe_peer.h"

#include <unistd.h>

namespace morvane::platform::posix {

namespace {
const PipePeerCalls kReal{::getsockopt};
}  // namespace

const PipePeerCalls& real_pipe_peer_calls() { return kReal; }

PipePeerCalls& pipe_peer_calls() {
  static PipePeerCalls table = kReal;
  return table;
}

bool peer_is_our_user(int fd, const PipePeerCalls& calls) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (calls.getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == ::geteuid();
}

}  // namespace morvane::platform::posix
