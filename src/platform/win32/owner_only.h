// The security descriptor of an object that only the user of this process
// may open: files written for the owner alone, our named pipes (the local
// sockets' pipes, the Ozon pipe, the single-instance pipe). Private to the
// win32 backend.
#pragma once

#include <windows.h>

#include "platform/fs.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform::win32 {

// A protected DACL that grants the user of this process alone, as SDDL
// "D:P(A;;FA;;;SID)": nothing inherited from a folder widens it, and no
// other account, Everyone or Anonymous Logon included, may open the object.
class OwnerOnlySecurity {
 public:
  // For the lpSecurityAttributes of CreateFileW, CreateNamedPipeW and the like.
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
  // The DACL itself, for SetSecurityInfo on an object that exists.
  PACL dacl() const;

 private:
  friend OsResult<OwnerOnlySecurity> owner_only_security();
  UniqueLocal<PSECURITY_DESCRIPTOR> descriptor_;
  SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

// The descriptor for the user of this process, as it is now.
OsResult<OwnerOnlySecurity> owner_only_security();

}  // namespace morvane::platform::win32
