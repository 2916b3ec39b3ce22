// user_sid.h: OpenProcessToken, GetTokenInformation(TokenUser).
#include "platform/win32/user_sid.h"

#include <string>
#include <utility>

#include "platform/win32/os_error.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform::win32 {

OsResult<UserSid> token_user_sid(HANDLE token, GetTokenInformationCall call) {
  DWORD size = 0;
  // The first call only learns the size (ERROR_INSUFFICIENT_BUFFER).
  call(token, TokenUser, nullptr, 0, &size);
  // A size still at 0 means the first call failed for another reason, and its error is returned.
  if (size < sizeof(TOKEN_USER)) return std::unexpected(last_os_error());
  std::string bytes(size, '\0');
  if (!call(token, TokenUser, bytes.data(), size, &size)) return std::unexpected(last_os_error());
  // TOKEN_USER points to the SID inside this same buffer, so the string is moved: its heap block
  // keeps its address.
  return UserSid(std::move(bytes));
}

OsResult<UserSid> our_user_sid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return std::unexpected(last_os_error());
  // Closes the token on either outcome; the returned SID lives in its own bytes.
  UniqueHandle owned(token);
  return token_user_sid(token);
}

}  // namespace morvane::platform::win32
