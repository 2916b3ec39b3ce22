// The file layer's table of Win32 calls (the fault seam of sys_calls.h).
#include "platform/win32/sys_calls.h"

namespace morvane::platform::win32 {

namespace {
const FileSysCalls kSystemFileCalls{::CreateFileW, ::WriteFile, ::FlushFileBuffers, ::MoveFileExW, ::DeleteFileW, ::CopyFileW};
}  // namespace

CallTable<FileSysCalls>& file_sys_calls() {
  static CallTable<FileSysCalls> table(kSystemFileCalls);
  return table;
}

}  // namespace morvane::platform::win32
