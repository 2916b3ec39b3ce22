// The layer's error of an errno value, and the one loop that repeats a system
// call interrupted by a signal. Private to the posix backend.
#pragma once

#include <cerrno>

#include "platform/fs.h"

namespace morvane::platform::posix {

// The OsError of `code`: strerror's text, the number and the failing call's
// name when given. not_found holds for ENOENT and ENOTDIR, the two ways a
// path names nothing (as ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND do on
// Windows).
OsError os_error(int code, const char* call = nullptr);

// The OsError of errno as it stands.
inline OsError last_os_error(const char* call = nullptr) { return os_error(errno, call); }

// Calls `call` again while it fails with EINTR; returns its last result.
template <class Call>
auto retry_on_eintr(Call&& call) {
  for (;;) {
    auto rc = call();
    if (!(rc < 0 && errno == EINTR)) return rc;
  }
}

}  // namespace morvane::platform::posix
