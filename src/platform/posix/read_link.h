// The target of a symbolic link (readlink), as the executable's own path
// (/proc/self/exe) and a pipe peer's (/proc/PID/exe) are read.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/os_error.h"

namespace morvane::platform::posix {

inline OsResult<std::string> read_link(const std::string& link) {
  char buf[4096];
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  if (n < 0) return std::unexpected(last_os_error());
  // A target that fills the buffer may have been cut.
  if (static_cast<std::size_t>(n) == sizeof buf) return std::unexpected(os_error(ENAMETOOLONG));
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace morvane::platform::posix
