// This process: its id and its end. Starting other programs is not the
// program's business (an installer is handed to the shell, shell_execute.h);
// tests, benchmarks and tools start processes through platform/harness.h.
#pragma once

namespace morvane::platform {

// GetCurrentProcessId: this process's id.
int current_process_id();

// Whether a process with this id runs now (OpenProcess with SYNCHRONIZE and a
// wait that times out at once on Windows). A process the caller may not
// inspect still counts as running; an id of 0 or below never does. Ids are
// reused, so "running" may be another program of the same id: callers may
// only rely on "not running".
bool process_running(int pid);

// Ends this process at once with the exit code, after flushing the standard
// streams (ExitProcess after fflush on Windows): no static object is
// destroyed under threads that still run.
[[noreturn]] void exit_process(int code);

}  // namespace morvane::platform
