// A pipe server of another account, for tests (part of the harness:
// morvane_platform_harness, which no product library links). Every test user
// is one account, so the answer of the call through which a pipe client
// learns who serves the pipe is changed instead: the token user of the
// server's process on Windows, the peer's uid (SO_PEERCRED) on posix. Under wine,
// whose processes all run as one user and which keeps a pipe's DACL without
// checking it, this is the only way to see the refusal.
#pragma once

namespace morvane::platform {

// While it lives, the server of every pipe this process connects to seems to
// run as another user (PipeConnection::served_by_our_user is false); the
// destructor puts the real call back. One at a time, and only while no other
// thread connects to a pipe (the call table is not locked).
class ForeignPipeServer {
 public:
  ForeignPipeServer();
  ~ForeignPipeServer();
  ForeignPipeServer(const ForeignPipeServer&) = delete;
  ForeignPipeServer& operator=(const ForeignPipeServer&) = delete;
};

}  // namespace morvane::platform
