// platform/pipe_faults.h here: SO_PEERCRED answered with a uid other than ours.
#include "platform/pipe_faults.h"

#include <unistd.h>

#include "platform/posix/pipe_peer.h"

namespace morvane::platform {

namespace {

// Makes a successful peer credential query report a uid one above our effective one, and passes
// other socket options through unchanged. A ForeignPipeServer puts this function in the shared
// call table for its lifetime; its destructor restores the table.
int foreign_getsockopt(int fd, int level, int name, void* value, socklen_t* size) {
  const int rc = posix::pipe_peer_calls().real().getsockopt(fd, level, name, value, size);
  if (rc == 0 && level == SOL_SOCKET && name == SO_PEERCRED && *size == sizeof(ucred))
    static_cast<ucred*>(value)->uid = ::geteuid() + 1;
  return rc;
}

}  // namespace

ForeignPipeServer::ForeignPipeServer() { posix::pipe_peer_calls().getsockopt = foreign_getsockopt; }
ForeignPipeServer::~ForeignPipeServer() { posix::pipe_peer_calls().restore(); }

}  // namespace morvane::platform
