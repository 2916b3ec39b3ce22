// Named-pipe client with Win32 semantics: byte mode, local only, the pipe
// named \\.\pipe\NAME (CreateFileW, ReadFile, WriteFile). Opening a name
// that no instance serves fails at once, as not found; while every instance
// has its client, the open waits for a free one for 2 s at the most (a
// backend may refuse at once instead). Which end closes, or fails, is seen
// by the other as the end of the stream or an error, never as a signal.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"
#include "platform/fs.h"

namespace morvane::platform {

// The client's end; the end of its stream is the server's close.
class PipeConnection : public ByteStream {
 public:
  // Whether the pipe's server runs as the user of this process. A pipe name
  // is the machine's on Windows, so another account that made it first would
  // get what we send and could answer for our program. A server whose user
  // cannot be learnt is not ours.
  virtual bool served_by_our_user() = 0;
  // The full path of the program file of the process that serves the pipe,
  // as the system names it, so that a client can tell its own program from
  // another that took the name first (an older copy started from another
  // folder, anything of the same user). GetNamedPipeServerProcessId and
  // QueryFullProcessImageNameW; the listener's pid (SO_PEERCRED) and
  // /proc/PID/exe on posix.
  virtual OsResult<std::string> server_program_path() = 0;
};

// CreateFileW on \\.\pipe\NAME.
OsResult<std::unique_ptr<PipeConnection>> pipe_connect(std::string_view name);

}  // namespace morvane::platform
