// What tests, benchmarks and tools need of the system that the program does
// not: starting a program and talking to it, changing this process's
// environment, and typing on the system keyboard. Built as a library of its
// own (morvane_platform_harness) that no product library links, so the
// program cannot come to rely on it.
//
// Processes: CreateProcessW with arguments on Windows, standard input and
// output through pipes; interrupt() is the console's Ctrl-C
// (GenerateConsoleCtrlEvent there, SIGINT here).
#pragma once

#include <chrono>
#include <cstdint>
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

// SetEnvironmentVariableW: sets or removes a variable of this process.
void env_set(std::string_view name, std::string_view value);
void env_unset(std::string_view name);

// One key event as a keyboard sends it.
struct TypedKey {
  std::uint32_t vk = 0;         // the virtual-key code
  std::uint32_t scan_code = 0;  // the hardware scan code (set 1)
  bool down = true;             // a press, else a release
};

// Types `keys` on the system keyboard in order, as a barcode scanner does:
// `gap` before every press, each release right after what precedes it.
// Returns once every event is in the system's input stream (hooks may still
// be seeing the last ones). SendInput with the virtual-key and the scan code
// on Windows (the events carry LLKHF_INJECTED); the simulated keyboard where
// the simulated devices are built in. The error names the failed call.
OsResult<void> type_keys(const std::vector<TypedKey>& keys, std::chrono::milliseconds gap);

}  // namespace morvane::platform
