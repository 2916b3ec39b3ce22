// hold_file of platform/harness.h here: an open descriptor, which refuses no
// other open, rename or removal.
#include "platform/harness.h"

#include <fcntl.h>

#include <thread>

#include "platform/posix/os_error.h"
#include "platform/posix/unique_fd.h"

namespace morvane::platform {

OsResult<void> hold_file(std::string_view path, HoldShare, std::chrono::milliseconds hold,
                         const std::function<void()>& on_held) {
  posix::UniqueFd f(::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!f) return std::unexpected(posix::last_os_error());
  on_held();
  std::this_thread::sleep_for(hold);
  return {};
}

}  // namespace morvane::platform
