// posix backend's errors: errno numbers and strerror texts as OsError.
#include "platform/posix/os_error.h"

#include <cstring>

namespace morvane::platform::posix {

OsError os_error(int code) {
  OsError e;
  e.code = code;
  e.message = std::strerror(code);
  e.not_found = code == ENOENT || code == ENOTDIR;
  return e;
}

}  // namespace morvane::platform::posix
