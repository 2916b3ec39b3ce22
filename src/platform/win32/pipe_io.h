// Reads and writes on a pipe handle opened with FILE_FLAG_OVERLAPPED, each
// call waited for within a limit (overlapped_io.h): what the pipe server and
// the single-instance seat share. Private to the win32 backend.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/fs.h"
#include "platform/win32/overlapped_io.h"

namespace morvane::platform::win32 {

// ReadFile of up to `max` bytes; an empty result is the other end's close
// (ERROR_BROKEN_PIPE).
OsResult<std::string> read_pipe_some(OverlappedCall& io, HANDLE pipe, std::size_t max, const WaitLimit& limit);
// WriteFile until every byte is written; a partial write continues.
OsResult<void> write_pipe_all(OverlappedCall& io, HANDLE pipe, std::string_view bytes, const WaitLimit& limit);

}  // namespace morvane::platform::win32
