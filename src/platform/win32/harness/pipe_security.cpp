// pipe_security.h: CreateFileW with READ_CONTROL, GetSecurityInfo,
// ConvertSecurityDescriptorToStringSecurityDescriptorW, ConvertSidToStringSidW.
#include "platform/win32/harness/pipe_security.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "platform/win32/os_error.h"
#include "platform/win32/pipe_path.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/user_sid.h"
#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

// Reads security facts back as text: the DACL of a pipe as SDDL, and the SID of the user running
// this process. Both functions have Windows allocate the string, convert it with narrow, and free
// it through UniqueLocal when they return.
OsResult<std::string> pipe_dacl_sddl(std::string_view name) {
  UniqueHandle h(CreateFileW(pipe_path(name).c_str(), READ_CONTROL, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!h) return std::unexpected(last_os_error());
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD rc = GetSecurityInfo(h.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                   nullptr, &descriptor);
  // GetSecurityInfo returns its error code, so rc is reported here and not the last error.
  if (rc != ERROR_SUCCESS) return std::unexpected(os_error(rc));
  // The descriptor is a block the caller must free with LocalFree, also when the conversion below
  // fails.
  UniqueLocal<PSECURITY_DESCRIPTOR> owned(descriptor);
  wchar_t* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                            &text, nullptr))
    return std::unexpected(last_os_error());
  UniqueLocal<wchar_t*> owned_text(text);
  return narrow(text);
}

OsResult<std::string> our_sid_text() {
  auto user = our_user_sid();
  if (!user) return std::unexpected(user.error());
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(user->sid(), &text)) return std::unexpected(last_os_error());
  // The returned string is built before owned frees the buffer that text points to.
  UniqueLocal<wchar_t*> owned(text);
  return narrow(text);
}

}  // namespace morvane::platform::win32
