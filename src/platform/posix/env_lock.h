// The one lock of the C library's environment: setenv is not safe against a
// concurrent getenv, so both go through it. Private to the posix backend.
#pragma once

#include <mutex>

namespace morvane::platform::posix {

std::mutex& env_mutex();

}  // namespace morvane::platform::posix
