// What tests, benchmarks and tools need of the system that the program does
// not: starting a program and talking to it, and changing this process's
// environment. Built as a library of its own (morvane_platform_harness) that
// no product library links, so the program cannot come to rely on it.
//
// Processes: CreateProcessW with arguments on Windows, standard input and
// output through pipes; interrupt() is the console's Ctrl-C
// (GenerateConsoleCtrlEvent on the program's own console there, SIGINT here).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace morvane::platform {

struct ProcessResult {
  int exit_code = -1;  // -1 when it was ended from outside (killed)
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

OsResult<std::unique_ptr<Process>> start_process(const std::string& program, const std::vector<std::string>& args);

// Makes `link` a symbolic link to `target` (absolute paths), which is a folder
// when `folder` is set: symlink(2) here; on Windows CreateSymbolicLinkW
// (unprivileged where developer mode allows it), and for a folder, where
// that is refused, a junction: both are name surrogates.
OsResult<void> make_link(std::string_view target, std::string_view link, bool folder);
// Why this system cannot make links, when it cannot (wine 8, whose
// CreateSymbolicLinkW does nothing and which refuses FSCTL_SET_REPARSE_POINT);
// none where make_link works.
std::optional<std::string> links_unavailable();

// WaitNamedPipeW on \\.\pipe\NAME: true once an instance waits for a
// client, false when none does within `limit`. A name that nobody serves yet
// is asked again until the limit, so a test can wait for a server to start.
bool pipe_wait_instance(std::string_view name, std::chrono::milliseconds limit);

// SetEnvironmentVariableW: sets or removes a variable of this process. A
// value that is not UTF-8 is set as this system's own case of a value that is
// not Unicode: the bytes as they are here; on Windows, whose environment is
// UTF-16, each byte of an invalid part becomes an unpaired surrogate.
void env_set(std::string_view name, std::string_view value);
void env_unset(std::string_view name);

}  // namespace morvane::platform
