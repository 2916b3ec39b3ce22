// The client's open of a named pipe whose instances may all be taken for a
// moment. Private to the win32 backend.
#pragma once

#include <windows.h>

#include <string>

#include "platform/fs.h"
#include "platform/win32/overlapped_io.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform::win32 {

// CreateFileW of the pipe `path` for reading and writing, opened with
// `flags` (FILE_FLAG_OVERLAPPED or 0). While every instance has its client
// (ERROR_PIPE_BUSY) WaitNamedPipeW waits for a free one, until `give_up`;
// a name that nobody serves (ERROR_FILE_NOT_FOUND) fails at once.
OsResult<UniqueHandle> open_pipe_client(const std::wstring& path, DWORD flags, SteadyTime give_up);

// How long a client waits for a free instance of a busy pipe.
inline constexpr std::chrono::milliseconds kPipeBusyWait{2000};

}  // namespace morvane::platform::win32
