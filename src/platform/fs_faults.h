// Failures injected into the file layer, for tests (part of the harness:
// morvane_platform_harness, which no product library links). Each backend
// calls its file system through one table of its own (the posix system
// calls, the Win32 CreateFileW/WriteFile/FlushFileBuffers/MoveFileExW...);
// this API names the calls and the faults neutrally and each backend maps
// them onto its table and its own error numbers, so the same fault tests run
// on every backend.
#pragma once

#include <chrono>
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
  busy,           // EBUSY / ERROR_SHARING_VIOLATION: another program holds the file
};

// The error the file layer reports for `fault`, as callers receive it.
OsError fs_fault_error(FsFault fault);

// While an object lives, the calls it names fail or run a test's action
// first; the destructor puts the backend's own table back. One at a time, and
// only while no other thread uses the file layer (the table is not locked).
// Meanwhile the file layer's pauses between the tries of a busy call take no
// time: paused() adds up what they would have taken.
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
  // The same for the next `times` calls that `applies` accepts; the calls
  // after them go ahead (a file held for a moment).
  void inject_times(FsCall call, FsFault fault, int times, std::function<bool(std::string_view path)> applies = {});
  // The `n`th call of the layer's table from now (of any kind, counted from
  // 1) fails with `fault`, and every other call goes ahead: for a sweep of
  // every point where a step of several calls can fail.
  void fail_nth_call(int n, FsFault fault);
  // How many calls of the layer's table were made (failed ones included)
  // while this object lived.
  int calls() const;
  // How many `call`s failed as planned so far.
  int failures(FsCall call) const;
  // The pauses the file layer took between tries while this object lived.
  std::chrono::milliseconds paused() const;
  // From now on SQLite's own opens of its files (its VFS's "open", or
  // "CreateFileW" on Windows) follow the plans of FsCall::create as well, and
  // the pauses of its own tries take no time either: for a test of a database
  // file that another program holds.
  void cover_sqlite();
  // Runs `action` before every `call`, which then goes ahead: for a test that
  // acts in the middle of a step (another writer saving, say).
  void before(FsCall call, std::function<void()> action);
};

}  // namespace morvane::platform
