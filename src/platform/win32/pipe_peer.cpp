// pipe_peer.h: GetNamedPipeServerProcessId, OpenProcess, OpenProcessToken,
// GetTokenInformation(TokenUser), EqualSid, QueryFullProcessImageNameW.
#include "platform/win32/pipe_peer.h"

#include "platform/win32/os_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

namespace {
// Identifies the process that serves a pipe, starting from the client's handle. Both queries go
// from that handle to a process id and then to a process handle with limited query rights; one
// compares the user SID of the process token with ours, the other asks for the image path.
const PipePeerCalls kSystemPeerCalls{::GetTokenInformation};
}  // namespace

CallTable<PipePeerCalls>& pipe_peer_calls() {
  static CallTable<PipePeerCalls> table(kSystemPeerCalls);
  return table;
}

bool pipe_served_by_our_user(HANDLE client) {
  ULONG pid = 0;
  if (!GetNamedPipeServerProcessId(client, &pid)) return false;
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return false;
  HANDLE token = nullptr;
  if (!OpenProcessToken(process.get(), TOKEN_QUERY, &token)) return false;
  UniqueHandle owned(token);
  // Only the server's lookup is handed the replaceable call; our_user_sid below is not.
  auto server = token_user_sid(token, pipe_peer_calls().GetTokenInformation);
  auto ours = our_user_sid();
  return server && ours && EqualSid(server->sid(), ours->sid());
}

OsResult<std::string> pipe_server_program_path(HANDLE client) {
  ULONG pid = 0;
  if (!GetNamedPipeServerProcessId(client, &pid)) return std::unexpected(last_os_error());
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return std::unexpected(last_os_error());
  std::wstring buf(MAX_PATH, L'\0');
  // The call does not report the length it needs, so the buffer doubles from MAX_PATH: 260, 520
  // and so on up to 33280 on the eighth try, above the 32767 characters of the longest Win32 path.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Capacity going in, length without the terminator coming out, hence set afresh for each try.
    DWORD n = static_cast<DWORD>(buf.size());
    if (QueryFullProcessImageNameW(process.get(), 0, buf.data(), &n)) {
      buf.resize(n);
      return narrow(buf);
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::unexpected(last_os_error());
    buf.resize(buf.size() * 2);
  }
  return std::unexpected(os_error(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace morvane::platform::win32
