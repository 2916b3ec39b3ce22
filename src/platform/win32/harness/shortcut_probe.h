// What a shell shortcut (.lnk) starts, read with the shell's own reader
// (IShellLinkW, IPersistFile::Load): for the tests of the setup program,
// which start the program the way its Start-menu entry does. Wine's shell
// has no "open" action for shortcuts (ShellExecuteExW on a .lnk answers
// SE_ERR_NOASSOC), so the tests read the shortcut and start its target; and
// it keeps the target's path in the ANSI code page beside the item list,
// where Windows also keeps it in UTF-16, so the target comes from the list.
// Built into the harness library (win32/harness/), which no product links.
#pragma once

#include <string>
#include <string_view>

#include "platform/fs.h"

namespace morvane::platform::win32 {

struct Shortcut {
  std::string target;       // the program
  std::string arguments;    // its parameters
  std::string working_dir;  // the folder it starts in
};

OsResult<Shortcut> read_shortcut(std::string_view path);

}  // namespace morvane::platform::win32
