// posix backend's errors: errno numbers and strerror texts as OsError.
#include "platform/posix/os_error.h"

#include <cstring>

namespace morvane::platform::posix {

OsError os_error(const char* call, int code) {
  OsError e;
  e.code = code;
  e.message = std::strerror(code);
  e.not_found = code == ENOENT || code == ENOTDIR;
  if (call) e.call = call;
  return e;
}

}  // namespace morvane::platform::posix
