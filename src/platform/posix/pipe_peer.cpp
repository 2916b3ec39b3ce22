// pipe_peer.h: getsockopt(SO_PEERCRED), geteuid and readlink of /proc/PID/exe.
#include "platform/posix/pipe_peer.h"

#include <unistd.h>

#include <cerrno>

#include "platform/posix/read_link.h"

namespace morvane::platform::posix {

namespace {
const PipePeerCalls kSystemPeerCalls{::getsockopt};
}  // namespace

CallTable<PipePeerCalls>& pipe_peer_calls() {
  static CallTable<PipePeerCalls> table(kSystemPeerCalls);
  return table;
}

bool peer_is_our_user(int fd, const PipePeerCalls& calls) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // The length must match too: cred starts zeroed, and a uid that was never filled in would read
  // as 0, which equals root's own id.
  if (calls.getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == ::geteuid();
}

// Asks the system directly rather than through pipe_peer_calls(), so a replaced call there does
// not change this answer.
OsResult<std::string> peer_program_path(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::unexpected(last_os_error());
  // Linux gives pid 0 for a peer outside our pid namespace, and no /proc entry could be named from
  // it.
  if (len != sizeof cred || cred.pid <= 0) return std::unexpected(os_error(ESRCH));
  return read_link("/proc/" + std::to_string(cred.pid) + "/exe");
}

}  // namespace morvane::platform::posix
