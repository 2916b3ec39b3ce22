// owner_only.h on Win32: the user's SID from the process token
// (OpenProcessToken, GetTokenInformation, ConvertSidToStringSidW).
#include "platform/win32/owner_only.h"

#include <windows.h>
#include <sddl.h>

#include "platform/win32/os_error.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform::win32 {

OsResult<std::wstring> owner_only_sddl() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::unexpected(last_os_error("OpenProcessToken"));
  UniqueHandle owned(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
    return std::unexpected(last_os_error("GetTokenInformation"));
  wchar_t* sid = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid))
    return std::unexpected(last_os_error("ConvertSidToStringSidW"));
  std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
  LocalFree(sid);
  return sddl;
}

}  // namespace morvane::platform::win32
