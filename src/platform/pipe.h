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

#include "platform/fs.h"

namespace morvane::platform {

class PipeConnection {
 public:
  virtual ~PipeConnection() = default;
  // Writes all bytes; a closed peer is an error, never a signal.
  virtual OsResult<void> write_all(std::string_view bytes) = 0;
  // Reads up to `max` bytes; an empty result means the peer closed its end.
  virtual OsResult<std::string> read_some(std::size_t max) = 0;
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
  // /proc/PID/exe here.
  virtual OsResult<std::string> server_program_path() = 0;
};

// CreateFileW on \\.\pipe\NAME.
OsResult<std::unique_ptr<PipeConnection>> pipe_connect(std::string_view name);

}  // namespace morvane::platform
