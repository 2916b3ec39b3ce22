// The Win32 calls of the file layer, called through one replaceable table so
// that a test can make one of them fail (a full disk on WriteFile, a failing
// FlushFileBuffers, a refused MoveFileExW) without touching the real world,
// as the posix backend's table does for its system calls. Every entry starts
// as the system's own function; only tests replace entries, and they put the
// original back.
#pragma once

#include <windows.h>

namespace morvane::platform::win32 {

struct FileSysCalls {
  HANDLE(WINAPI* CreateFileW)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
  BOOL(WINAPI* WriteFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* FlushFileBuffers)(HANDLE);
  BOOL(WINAPI* MoveFileExW)(LPCWSTR, LPCWSTR, DWORD);
  BOOL(WINAPI* DeleteFileW)(LPCWSTR);
  BOOL(WINAPI* CopyFileW)(LPCWSTR, LPCWSTR, BOOL);
};

// The table in use. Not locked: replace entries only while no other thread
// uses the file layer.
FileSysCalls& file_sys_calls();

// The table of the system's own functions.
const FileSysCalls& real_file_sys_calls();

}  // namespace morvane::platform::win32
