// Local stream sockets bound at a file path: the door through which a tool or
// a test drives a simulated device of a running program. Here they are Unix
// domain sockets (AF_UNIX, SOCK_STREAM). On Windows, whose Winsock AF_UNIX
// (afunix.h, Windows 10 1803 and later) wine lacks, the file at the path names
// a named pipe of its own that the listener serves, and both ends frame their
// bytes so that end_writing() still works; only our own clients connect.
//
// Rules every backend keeps: the socket is the owner's only (0600 on posix; on
// Windows the file and the pipe grant the owner alone); a socket file of ours
// that nobody listens on is replaced when a listener binds; a live one, or a
// path that is anything else, is left alone and the bind fails. Closing a
// listener leaves its path.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"
#include "platform/fs.h"

namespace morvane::platform {

// One connection, either side: send() and recv(); the end of its stream is
// the peer's end_writing() or close.
class LocalStream : public ByteStream {
 public:
  // shutdown(SHUT_WR / SD_SEND): the peer reads the end of the stream.
  virtual void end_writing() = 0;
};

class LocalListener {
 public:
  virtual ~LocalListener() = default;
  // Waits at most `limit` for the next client; null when none came in time.
  virtual OsResult<std::unique_ptr<LocalStream>> accept(std::chrono::milliseconds limit) = 0;
};

// bind() and listen() at `path`.
OsResult<std::unique_ptr<LocalListener>> local_listen(std::string_view path);
// connect() to the listener at `path`; fails at once when none listens.
OsResult<std::unique_ptr<LocalStream>> local_connect(std::string_view path);

}  // namespace morvane::platform
