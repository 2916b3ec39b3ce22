// platform/pipe_faults.h on Win32: GetTokenInformation(TokenUser) of the
// server's token answered with a SID of another account
// (S-1-5-21-1-2-3-1001, a domain user that no machine has).
#include "platform/pipe_faults.h"

#include <windows.h>
#include <sddl.h>

#include <cstring>

#include "platform/win32/pipe_peer.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform {

namespace {

BOOL WINAPI foreign_token_user(HANDLE, TOKEN_INFORMATION_CLASS what, LPVOID into, DWORD size, PDWORD needed) {
  PSID sid = nullptr;
  if (what != TokenUser || !ConvertStringSidToSidW(L"S-1-5-21-1-2-3-1001", &sid)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  win32::UniqueLocal<PSID> owned(sid);
  const DWORD sid_size = GetLengthSid(sid);
  *needed = sizeof(TOKEN_USER) + sid_size;
  if (size < *needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* user = static_cast<TOKEN_USER*>(into);
  user->User.Sid = reinterpret_cast<BYTE*>(into) + sizeof(TOKEN_USER);
  user->User.Attributes = 0;
  std::memcpy(user->User.Sid, sid, sid_size);
  return TRUE;
}

}  // namespace

ForeignPipeServer::ForeignPipeServer() { win32::pipe_peer_calls().GetTokenInformation = foreign_token_user; }
ForeignPipeServer::~ForeignPipeServer() { win32::pipe_peer_calls().restore(); }

}  // namespace morvane::platform
