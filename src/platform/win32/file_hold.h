// A file held the way a virus scanner holds the file it reads: others may
// read it, but neither write, rename nor delete it until it is let go
// (CreateFileW with FILE_SHARE_READ only). For the tests of the setup
// program; built into the harness library (win32/harness/), which no
// product links.
#pragma once

#include <memory>
#include <string_view>

#include "platform/fs.h"

namespace morvane::platform::win32 {

class FileHold {
 public:
  virtual ~FileHold() = default;  // lets the file go
};

OsResult<std::unique_ptr<FileHold>> hold_file(std::string_view path);

}  // namespace morvane::platform::win32
