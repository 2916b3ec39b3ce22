// The layer's error of an errno value, and the one loop that repeats a system
// call interrupted by a signal. Private to the posix backend.
#pragma once

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/fs.h"

namespace morvane::platform::posix {

// The OsError of a failed call: strerror's text of `code` and the number.
// not_found holds for ENOENT and ENOTDIR, the two ways a path names nothing
// (as ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND do on Windows).
OsError os_error(int code);

// The OsError of errno as it stands.
inline OsError last_os_error() { return os_error(errno); }

// A file time as Windows keeps it: 100 ns units since 1601-01-01 UTC.
inline std::int64_t filetime_of(const timespec& t) {
  constexpr std::int64_t kEpochDelta = 116444736000000000LL;
  return kEpochDelta + static_cast<std::int64_t>(t.tv_sec) * 10'000'000 + t.tv_nsec / 100;
}

// Calls `call` again while it fails with EINTR; returns its last result.
template <class Call>
auto retry_on_eintr(Call&& call) {
  for (;;) {
    auto rc = call();
    if (!(rc < 0 && errno == EINTR)) return rc;
  }
}

}  // namespace morvane::platform::posix
