// posix backend of platform/harness.h's links: symlink(2).
#include <unistd.h>

#include "platform/harness.h"
#include "platform/posix/os_error.h"

namespace morvane::platform {

// Creates a symbolic link holding target as its text, so target need not exist. The folder flag is
// ignored, since symlink makes no such distinction.
OsResult<void> make_link(std::string_view target, std::string_view link, bool /*folder*/) {
  if (::symlink(std::string(target).c_str(), std::string(link).c_str()) != 0)
    return std::unexpected(posix::last_os_error());
  return {};
}

std::optional<std::string> links_unavailable() { return std::nullopt; }

}  // namespace morvane::platform
