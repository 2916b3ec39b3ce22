// One server instance of a named pipe as every pipe of ours is made.
// Private to the win32 backend.
#pragma once

#include <windows.h>

#include <string>

#include "platform/fs.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform::win32 {

struct PipeInstanceShape {
  DWORD max_instances = PIPE_UNLIMITED_INSTANCES;
  DWORD out_buffer = 65536;
  DWORD in_buffer = 65536;
  DWORD default_timeout_ms = 0;
  // FILE_FLAG_FIRST_PIPE_INSTANCE: refused (ERROR_ACCESS_DENIED) when any
  // instance of the name exists, so a name that another program or user
  // serves is never joined. Set for an instance made while no other of ours
  // is open.
  bool first = true;
};

// CreateNamedPipeW of `path`: PIPE_ACCESS_DUPLEX with FILE_FLAG_OVERLAPPED,
// byte mode, PIPE_WAIT, local clients only (PIPE_REJECT_REMOTE_CLIENTS), and
// the owner-only DACL (owner_only.h) in place of the default one, which lets
// Everyone and Anonymous Logon open the pipe for reading.
OsResult<UniqueHandle> create_pipe_instance(const std::wstring& path, const PipeInstanceShape& shape);

}  // namespace morvane::platform::win32
