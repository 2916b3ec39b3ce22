// Failures injected into the file layer, for tests (part of the harness:
// morvane_platform_harness, which no product library links). Each backend
// calls its file system through one table of its own (the posix system
// calls, the Win32 CreateFileW/WriteFile/FlushFileBuffers/MoveFileExW...);
// this API names the calls and the faults neutrally and each backend maps
// them onto its table and its own error numbers, so the same fault tests run
// on every backend.
#pragma once

#include <functional>
#include <string_view>

#include "platform/fs.h"

namespace morvane::platform {

// The file layer's calls, by what they do.
enum class FsCall {
  create,  // opening or creating a file (open / CreateFileW)
  write,   // writing to an open file (write / WriteFile)
  flush,   // flushing a file or folder to disk (fsync / FlushFileBuffers)
  rename,  // moving into place (rename / MoveFileExW)
  link,    // a rename that refuses an existing target (link / MoveFileW)
  remove,  // removing a file (unlink / DeleteFileW)
};

// What the call fails with, in the backend's own numbering.
enum class FsFault {
  disk_full,      // ENOSPC / ERROR_DISK_FULL
  io_error,       // EIO / ERROR_WRITE_FAULT
  access_denied,  // EACCES / ERROR_ACCESS_DENIED
};

// The error the file layer reports for `fault`, as callers receive it.
OsError fs_fault_error(FsFault fault);

// While an object lives, the calls it names fail or run a test's action
// first; the destructor puts the backend's own table back. One at a time, and
// only while no other thread uses the file layer (the table is not locked).
class FsFaults {
 public:
  FsFaults();
  ~FsFaults();
  FsFaults(const FsFaults&) = delete;
  FsFaults& operator=(const FsFaults&) = delete;

  // Every `call` fails with `fault`; with `applies`, only calls on a path it
  // accepts (create, rename, link, remove carry one; write and flush fail
  // for every file).
  void inject(FsCall call, FsFault fault, std::function<bool(std::string_view path)> applies = {});
  // Runs `action` before every `call`, which then goes ahead: for a test that
  // acts in the middle of a step (another writer saving, say).
  void before(FsCall call, std::function<void()> action);
};

}  // namespace morvane::platform
