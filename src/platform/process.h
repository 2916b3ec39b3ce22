// Starting programs: CreateProcessW with arguments, standard input and output
// through pipes, waiting for the exit code, ending the process.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace morvane::platform {

struct ProcessResult {
  int exit_code = -1;  // -1 when it was ended by a signal (killed)
  std::string out;     // what it wrote to standard output
};

// Runs a program to completion, feeding `input` on its standard input (then
// closing it). The environment is this process's own.
OsResult<ProcessResult> run_process(const std::string& program, const std::vector<std::string>& args,
                                    const std::string& input);

// A started program that keeps running.
class Process {
 public:
  virtual ~Process() = default;  // ends the program if it still runs
  // Waits at most `limit`; none when it still runs.
  virtual std::optional<int> wait_for(std::chrono::milliseconds limit) = 0;
  // The console's Ctrl-C for the program.
  virtual void interrupt() = 0;
  virtual void kill() = 0;
  // The system's process id.
  virtual int id() const = 0;
};

// GetCurrentProcessId: this process's id.
int current_process_id();

// Whether a process with this id runs now (OpenProcess with SYNCHRONIZE and a
// wait that times out at once on Windows). A process the caller may not
// inspect still counts as running; an id of 0 or below never does. Ids are
// reused, so "running" may be another program of the same id: callers may
// only rely on "not running".
bool process_running(int pid);

// Ends this process at once with the exit code, after flushing the standard
// streams: no static object is destroyed under threads that still run.
[[noreturn]] void exit_process(int code);

OsResult<std::unique_ptr<Process>> start_process(const std::string& program, const std::vector<std::string>& args);

}  // namespace morvane::platform
