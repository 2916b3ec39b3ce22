// The process's standard input and output as byte streams (the native-messaging
// exchange of a browser runs over them).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/fs.h"

namespace morvane::platform {

// Reads exactly n bytes; returns fewer only at end of input.
OsResult<std::string> stdin_read_exact(std::size_t n);
// Writes all bytes and flushes them.
OsResult<void> stdout_write_flush(std::string_view bytes);

}  // namespace morvane::platform
