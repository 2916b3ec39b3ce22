// posix backend of platform/harness.h's environment: setenv/unsetenv under
// the lock that env_lookup takes.
#include <cstdlib>
#include <string>

#include "platform/harness.h"
#include "platform/posix/env_lock.h"

namespace morvane::platform {

void env_set(std::string_view name, std::string_view value) {
  std::lock_guard lock(posix::env_mutex());
  ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void env_unset(std::string_view name) {
  std::lock_guard lock(posix::env_mutex());
  ::unsetenv(std::string(name).c_str());
}

}  // namespace morvane::platform
