// The readers of platform/byte_stream.h, the same on every stream.
#include "platform/byte_stream.h"

namespace morvane::platform {

namespace {

constexpr std::size_t kChunk = 8192;

}  // namespace

StreamLine read_line(ByteStream& stream, std::size_t limit, bool keep_newline) {
  StreamLine line;
  for (;;) {
    auto chunk = stream.read_some(kChunk);
    if (!chunk) {
      line.end = LineEnd::failed;
      return line;
    }
    // The end is still the default, closed, and the text keeps what came before.
    if (chunk->empty()) return line;
    const std::size_t lf = chunk->find('\n');
    const bool whole = lf != std::string::npos;
    line.text.append(*chunk, 0, whole ? lf + (keep_newline ? 1 : 0) : chunk->size());
    // With a limit of 5, "hello" and its line feed fit when the line feed is dropped (5) and are
    // too_long when it is kept (6). Checked after each append, so the text passes the limit by one
    // chunk at most.
    if (line.text.size() > limit) return StreamLine{{}, LineEnd::too_long};
    if (whole) {
      line.end = LineEnd::line_feed;
      return line;
    }
  }
}

OsResult<void> read_until_closed(ByteStream& stream) {
  for (;;) {
    auto more = stream.read_some(kChunk);
    if (!more) return std::unexpected(more.error());
    if (more->empty()) return {};
  }
}

}  // namespace morvane::platform
