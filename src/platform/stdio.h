// The process's standard input and output as byte streams (the native-messaging
// exchange of a browser runs over them), and the error output, where the
// lines go that only a developer needs.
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

// Whether the process has an error output that something reads: the Windows
// program (GUI subsystem) has none unless whoever started it gave it one (a
// console, a redirection); a posix program has descriptor 2 open.
bool has_error_output();
// Writes `line` and a line feed to the error output when there is one;
// nothing happens otherwise (no log file stands in for it).
void error_output_line(std::string_view line);

}  // namespace morvane::platform
