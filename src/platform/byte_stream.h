// One connection's bytes in both directions, whatever carries them: a named
// pipe's either end, a local socket, the single-instance hand-over. What
// reads a line or waits for a peer's close is written once, on this.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/fs.h"

namespace morvane::platform {

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Up to `max` bytes, as many as have come; an empty result is the end of
  // the stream (the other end closed, or ended writing). A stream made with
  // a deadline fails once it has passed.
  virtual OsResult<std::string> read_some(std::size_t max) = 0;
  // Every byte, a partial write continued; a closed peer is an error value,
  // never a signal.
  virtual OsResult<void> write_all(std::string_view bytes) = 0;
};

// How read_line's line ended.
enum class LineEnd {
  line_feed,  // a whole line
  closed,     // the end of the stream came before a line feed
  failed,     // a read failed before a line feed (a deadline, a stop, a broken connection)
  too_long,   // the line would be longer than the limit
};

struct StreamLine {
  // The bytes up to the first line feed, with it when asked to keep it;
  // what came before the end with `closed` and `failed`; empty with
  // `too_long`.
  std::string text;
  LineEnd end = LineEnd::closed;
};

// Reads one line. Bytes after its line feed that came in the same read are
// dropped: a peer sends one line and waits for the answer. The limit counts
// the line as it is given back (its line feed too when kept); a line longer
// than that ends the read as `too_long` once its bytes show it, so a peer that
// sends no line feed cannot make the reader hold more.
StreamLine read_line(ByteStream& stream, std::size_t limit, bool keep_newline);

// Reads and drops what comes until the end of the stream (success) or a
// failure (its error): the wait for a peer to close its end, which a stream
// with a deadline ends by then.
OsResult<void> read_until_closed(ByteStream& stream);

}  // namespace morvane::platform
