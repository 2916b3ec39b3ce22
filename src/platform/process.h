// This process: its id and its end. Starting other programs is not the
// program's business (an installer is handed to the shell, shell_execute.h);
// tests, benchmarks and tools start processes through platform/harness.h.
#pragma once

namespace morvane::platform {

// GetCurrentProcessId: this process's id.
int current_process_id();

// Ends this process at once with the exit code, after flushing the standard
// streams (ExitProcess after fflush on Windows): no static object is
// destroyed under threads that still run.
[[noreturn]] void exit_process(int code);

}  // namespace morvane::platform
