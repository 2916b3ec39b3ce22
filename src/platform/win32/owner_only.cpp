// owner_only.h on Win32: the user's SID from the process token as text
// (ConvertSidToStringSidW) in an SDDL DACL, made a descriptor by
// ConvertStringSecurityDescriptorToSecurityDescriptorW.
#include "platform/win32/owner_only.h"

#include <sddl.h>

#include <string>

#include "platform/win32/os_error.h"
#include "platform/win32/user_sid.h"

namespace morvane::platform::win32 {

PACL OwnerOnlySecurity::dacl() const {
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor_.get(), &present, &dacl, &defaulted);
  return dacl;
}

OsResult<OwnerOnlySecurity> owner_only_security() {
  auto user = our_user_sid();
  if (!user) return std::unexpected(user.error());
  wchar_t* sid_text = nullptr;
  if (!ConvertSidToStringSidW(user->sid(), &sid_text)) return std::unexpected(last_os_error());
  UniqueLocal<wchar_t*> owned_text(sid_text);
  const std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sid_text) + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return std::unexpected(last_os_error());
  OwnerOnlySecurity security;
  security.descriptor_.reset(descriptor);
  security.attributes_.lpSecurityDescriptor = descriptor;
  return security;
}

}  // namespace morvane::platform::win32
