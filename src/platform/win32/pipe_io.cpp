// pipe_io.h: overlapped ReadFile and WriteFile, in chunks a DWORD can count.
#include "platform/win32/pipe_io.h"

#include <algorithm>

namespace morvane::platform::win32 {

namespace {
// Moves bytes over an overlapped pipe by handing each ReadFile or WriteFile to
// OverlappedCall::run, which waits within the limit and returns the count. Requests stop at 1 GiB
// so that a size_t length fits the DWORD parameter.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
}  // namespace

OsResult<std::string> read_pipe_some(OverlappedCall& io, HANDLE pipe, std::size_t max, const WaitLimit& limit) {
  std::string buf(max, '\0');
  // run returns only after the call has ended, so the lambda can borrow buf.
  auto n = io.run(pipe, [&](OVERLAPPED* ov) {
    return ReadFile(pipe, buf.data(), static_cast<DWORD>(std::min(max, kMaxChunk)), nullptr, ov);
  }, limit);
  if (!n) {
    if (n.error().code == ERROR_BROKEN_PIPE) return std::string();
    return std::unexpected(n.error());
  }
  buf.resize(*n);
  return buf;
}

OsResult<void> write_pipe_all(OverlappedCall& io, HANDLE pipe, std::string_view bytes, const WaitLimit& limit) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min(bytes.size(), kMaxChunk));
    // The deadline is a point in time, so all chunks share it rather than each getting a fresh
    // allowance.
    auto n = io.run(pipe, [&](OVERLAPPED* ov) { return WriteFile(pipe, bytes.data(), chunk, nullptr, ov); }, limit);
    if (!n) return std::unexpected(n.error());
    bytes.remove_prefix(*n);
  }
  return {};
}

}  // namespace morvane::platform::win32
