// Named-pipe server with Win32 semantics: CreateNamedPipeW in byte mode with
// PIPE_REJECT_REMOTE_CLIENTS, ConnectNamedPipe, ReadFile, WriteFile,
// DisconnectNamedPipe, CloseHandle.
//
// What every backend keeps:
// - One instance serves one client. A client that opens the pipe while no
//   instance waits (none made yet, or every one has its client) fails at
//   once; no client is ever left waiting on an instance that is about to
//   close.
// - Only the user of this process may open the pipe or add instances to it,
//   and only from this machine.
// - A first instance is refused while the name has an instance already,
//   whoever made it, so a name that another program or account serves is
//   never joined. A backend may refuse a later instance of ours too, so a
//   server makes the next instance once the last one has its client. A
//   refusal because somebody else serves the name (or, on posix, something else
//   lies at its place) is marked `busy`, as a file that another program
//   holds is: the name may be free a moment later.
// - With a client_deadline, no wait on the client outlasts it: a client that
//   connects and stays silent, or never reads, cannot keep the server.
// - What the server wrote stays readable for the client until the client has
//   closed its end, as long as the server waits for that (wait_for_close)
//   before it disconnects: disconnecting first may lose the reply.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"
#include "platform/fs.h"

namespace morvane::platform {

// Parameters of CreateNamedPipeW (open mode PIPE_ACCESS_DUPLEX and pipe mode
// PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS
// are fixed), plus our deadline for one client.
struct NamedPipeParams {
  std::uint32_t max_instances = 255;  // PIPE_UNLIMITED_INSTANCES
  std::uint32_t out_buffer = 65536;
  std::uint32_t in_buffer = 65536;
  std::uint32_t default_timeout_ms = 0;
  // Every read and write for a client ends by this long after the client was
  // connected; later ones fail at once (zero: no deadline, as plain blocking
  // I/O has none). One deadline for the whole exchange, so a client that
  // trickles a byte at a time cannot hold the instance.
  std::chrono::milliseconds client_deadline{0};
  // FILE_FLAG_FIRST_PIPE_INSTANCE: the creation fails when the name has an
  // instance already (ours included), so a name that another program or
  // account serves is never joined. Leave it off only for an instance made
  // while another of ours is open, which keeps the name ours.
  bool first_instance = true;
};

// A read or write once client_deadline passed fails with kOsErrorTimeout
// (platform/fs.h; ERROR_TIMEOUT on Windows).

// One pipe instance; the destructor is CloseHandle. Its stream is ReadFile
// and WriteFile: the end of the stream is the client's close
// (ERROR_BROKEN_PIPE), an interrupted read is repeated.
class NamedPipeInstance : public ByteStream {
 public:
  // ConnectNamedPipe without overlapped I/O: blocks until a client opens the
  // pipe. A client that connected before the call (ERROR_PIPE_CONNECTED),
  // or connected and already closed its end (ERROR_NO_DATA; its bytes are
  // still read), counts as success.
  virtual OsResult<void> connect() = 0;
  // The same wait, ending after `limit` at the latest: true once a client
  // has connected, false when none came in time (the next call goes on
  // waiting for one), so a server can look at a stop between waits.
  virtual OsResult<bool> connect_within(std::chrono::milliseconds limit) = 0;
  // Waits until the client has closed its end (it reads its reply first),
  // reading and dropping whatever else it sends, until the client's
  // deadline at the latest; what was written stays readable for the client
  // until then. Without a deadline it waits as long as the client keeps its
  // end open, so a server of clients that may not close gives one.
  OsResult<void> wait_for_close() { return read_until_closed(*this); }
  // DisconnectNamedPipe: ends this client's connection.
  virtual OsResult<void> disconnect() = 0;
};

// CreateNamedPipeW for \\.\pipe\NAME (`name` is NAME).
OsResult<std::unique_ptr<NamedPipeInstance>> pipe_create_instance(std::string_view name,
                                                                  const NamedPipeParams& params);

}  // namespace morvane::platform
