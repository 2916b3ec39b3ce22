// The one ShellExecuteExW of the Win32 devices: the installer start
// (shell_execute.cpp), the folder opened in the file manager and the address
// opened in the default browser. Private to the win32 backend and its tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/win32/unique_handle.h"

namespace morvane::platform::win32 {

struct ShellStart {
  // ShellExecuteW's answer: above 32 when the shell started it, otherwise
  // the error value (SE_ERR_FNF = 2 and the like, the system's error codes).
  std::intptr_t code = 0;
  // The started process when one was asked for and the shell made one (a
  // document handed to a running program has none).
  UniqueHandle process;

  // Waits at most `limit` for that process: its exit code, none while it
  // runs or when there is none.
  std::optional<std::uint32_t> wait_for_exit(std::chrono::milliseconds limit) const;
  // That process's id; 0 when there is none.
  int process_id() const;
};

// ShellExecuteExW with the verb on `file` (a program, folder or address),
// its parameters ("" for none), no working folder and the show state
// (SW_SHOW...). keep_process asks for the process handle.
ShellStart shell_start(const wchar_t* verb, std::string_view file, std::string_view parameters, int show,
                       bool keep_process = false);

}  // namespace morvane::platform::win32
