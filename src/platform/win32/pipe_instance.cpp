// pipe_instance.h: CreateNamedPipeW with the owner-only security attributes.
#include "platform/win32/pipe_instance.h"

#include "platform/win32/os_error.h"
#include "platform/win32/owner_only.h"

namespace morvane::platform::win32 {

OsResult<UniqueHandle> create_pipe_instance(const std::wstring& path, const NamedPipeParams& params) {
  auto security = owner_only_security();
  if (!security) return std::unexpected(security.error());
  UniqueHandle h(CreateNamedPipeW(path.c_str(),
                                  PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED |
                                      (params.first_instance ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                                  PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                  params.max_instances, params.out_buffer, params.in_buffer, params.default_timeout_ms,
                                  security->attributes()));
  if (!h) {
    OsError e = last_os_error();
    // Somebody else's server holds the name: a first instance of a name that
    // exists (ERROR_ACCESS_DENIED), or a name whose server takes no more
    // instances (ERROR_PIPE_BUSY, which is what wine answers, as it lets a
    // first instance join a name that has room).
    e.busy = e.code == ERROR_PIPE_BUSY || (params.first_instance && e.code == ERROR_ACCESS_DENIED);
    return std::unexpected(e);
  }
  return h;
}

}  // namespace morvane::platform::win32
