// The Win32 calls of the file layer, through one replaceable table
// (platform/call_table.h) so that a test can make one of them fail (a full
// disk on WriteFile, a failing FlushFileBuffers, a refused MoveFileExW).
#pragma once

#include <windows.h>

#include "platform/call_table.h"

namespace morvane::platform::win32 {

struct FileSysCalls {
  HANDLE(WINAPI* CreateFileW)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
  BOOL(WINAPI* WriteFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* FlushFileBuffers)(HANDLE);
  BOOL(WINAPI* MoveFileExW)(LPCWSTR, LPCWSTR, DWORD);
  BOOL(WINAPI* DeleteFileW)(LPCWSTR);
  BOOL(WINAPI* CopyFileW)(LPCWSTR, LPCWSTR, BOOL);
};

CallTable<FileSysCalls>& file_sys_calls();

}  // namespace morvane::platform::win32
