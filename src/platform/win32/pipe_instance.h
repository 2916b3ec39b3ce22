// One server instance of a named pipe as every pipe of ours is made.
// Private to the win32 backend.
#pragma once

#include <windows.h>

#include <string>

#include "platform/fs.h"
#include "platform/pipe_server.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform::win32 {

// CreateNamedPipeW of `path` with the counts, buffers and first-instance
// flag of `params` (its client deadline is the caller's): PIPE_ACCESS_DUPLEX
// with FILE_FLAG_OVERLAPPED, byte mode, PIPE_WAIT, local clients only
// (PIPE_REJECT_REMOTE_CLIENTS), and the owner-only DACL (owner_only.h) in
// place of the default one, which lets Everyone and Anonymous Logon open the
// pipe for reading. A first instance is refused (ERROR_ACCESS_DENIED) when
// the name has any instance already; a refusal because another server holds
// the name is marked busy.
OsResult<UniqueHandle> create_pipe_instance(const std::wstring& path, const NamedPipeParams& params);

}  // namespace morvane::platform::win32
