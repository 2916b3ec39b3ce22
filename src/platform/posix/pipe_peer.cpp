// pipe_peer.h: getsockopt(SO_PEERCRED), geteuid and readlink of /proc/PID/exe.
#include "platform/posix/pipe_peer.h"

#include <unistd.h>

#include <cerrno>

#include "platform/posix/os_error.h"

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

OsResult<std::string> peer_program_path(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::unexpected(last_os_error("getsockopt"));
  if (len != sizeof cred || cred.pid <= 0) return std::unexpected(os_error("getsockopt", ESRCH));
  const std::string link = "/proc/" + std::to_string(cred.pid) + "/exe";
  char buf[4096];
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  if (n < 0) return std::unexpected(last_os_error("readlink"));
  if (static_cast<std::size_t>(n) == sizeof buf) return std::unexpected(os_error("readlink", ENAMETOOLONG));
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace morvane::platform::posix
