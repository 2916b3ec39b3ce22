// The posix numbers of platform/fs.h: ETIMEDOUT, and the error of one of the
// backend's own codes as a failed call reports it (strerror).
#include <cerrno>

#include "platform/fs.h"
#include "platform/posix/os_error.h"

namespace morvane::platform {

const int kOsErrorTimeout = ETIMEDOUT;

OsError os_error_of(int code) { return posix::os_error(code); }

}  // namespace morvane::platform
