// pipe_peer.h: GetNamedPipeServerProcessId, OpenProcess, OpenProcessToken,
// GetTokenInformation(TokenUser), EqualSid.
#include "platform/win32/pipe_peer.h"

#include "platform/win32/unique_handle.h"

namespace morvane::platform::win32 {

namespace {
const PipePeerCalls kReal{::GetTokenInformation};
}  // namespace

const PipePeerCalls& real_pipe_peer_calls() { return kReal; }

PipePeerCalls& pipe_peer_calls() {
  static PipePeerCalls table = kReal;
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
  auto server = token_user_sid(token, pipe_peer_calls().GetTokenInformation);
  auto ours = our_user_sid();
  return server && ours && EqualSid(server->sid(), ours->sid());
}

}  // namespace morvane::platform::win32
