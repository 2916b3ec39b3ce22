// posix backend of platform/file_lock.h: flock(LOCK_EX) on an open
// descriptor; closing the descriptor releases the lock.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <string>

#include "platform/posix/os_error.h"
#include "platform/posix/unique_fd.h"

namespace morvane::platform {

namespace {

class FlockHold final : public FileLock {
 public:
  explicit FlockHold(posix::UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  posix::UniqueFd fd_;
};

}  // namespace

OsResult<std::unique_ptr<FileLock>> lock_file_exclusive(std::string_view path) {
  posix::UniqueFd fd(::open(std::string(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return std::unexpected(posix::last_os_error());
  if (posix::retry_on_eintr([&] { return ::flock(fd.get(), LOCK_EX); }) != 0)
    return std::unexpected(posix::last_os_error());
  return std::make_unique<FlockHold>(std::move(fd));
}

}  // namespace morvane::platform
