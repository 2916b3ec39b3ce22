// A file held the way a virus scanner holds the file it reads: others may
// read it, but neither write, rename nor delete it until it is let go
// (CreateFileW with FILE_SHARE_READ only). For the tests of the setup
// program; built into the harness library (win32/harness/), which no
// product links.
#pragma once

#include <memory>
#include <string_view>

#include "platform/fs.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform::win32 {

class FileHold {
 public:
  virtual ~FileHold() = default;  // lets the file go
};

OsResult<std::unique_ptr<FileHold>> hold_file(std::string_view path);

// The file opened for reading as another program opens it, sharing `share`
// (FILE_SHARE_* flags) with everyone else.
OsResult<UniqueHandle> open_shared(std::string_view path, unsigned long share);

}  // namespace morvane::platform::win32
