// The user a process runs as: the TokenUser SID of its access token. Private to
// the win32 backend.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "platform/fs.h"

namespace morvane::platform::win32 {

// GetTokenInformation's signature, so that a caller can pass the entry of a
// call table of its own.
using GetTokenInformationCall = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);

// One user's SID, as the token holds it.
class UserSid {
 public:
  // `bytes`: what GetTokenInformation wrote, the TOKEN_USER with its SID
  // behind it (std::string's block is aligned for any fundamental type, as
  // TOKEN_USER needs).
  explicit UserSid(std::string bytes) : bytes_(std::move(bytes)) {}
  PSID sid() const { return reinterpret_cast<const TOKEN_USER*>(bytes_.data())->User.Sid; }

 private:
  std::string bytes_;
};

// GetTokenInformation(TokenUser) of a token opened with TOKEN_QUERY.
OsResult<UserSid> token_user_sid(HANDLE token, GetTokenInformationCall call = ::GetTokenInformation);

// The user of this process (OpenProcessToken on GetCurrentProcess).
OsResult<UserSid> our_user_sid();

}  // namespace morvane::platform::win32
