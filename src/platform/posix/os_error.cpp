// posix backend's errors: errno numbers and strerror texts as OsError.
#include "platform/posix/os_error.h"

#include <cstring>

namespace morvane::platform::posix {

OsError os_error(int code, const char* call) {
  OsError e;
  e.code = code;
  e.message = std::strerror(code);
  e.not_found = code == ENOENT || code == ENOTDIR;
  if (call) e.call = call;
  return e;
}

}  // namespace morvane::platform::posix

namespace morvane::platform {

const int kOsErrorTimeout = ETIMEDOUT;

OsError os_error_of(int code) { return posix::os_error(code); }

}  // namespace morvane::platform
