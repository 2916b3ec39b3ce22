// What the tests of the installed Windows program need of processes beyond
// platform/harness.h: finding the ones they did not start themselves (a
// program that its setup program started again) by their program file,
// reading the command line they were started with, following one as a
// Process, and starting one whose standard input stays open (as a browser
// keeps its native-messaging host's). Built into the harness library
// (win32/harness/), which no product links.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/harness.h"

namespace morvane::platform::win32 {

// The ids of the running processes whose program file is `program` (full
// paths compared without regard to letter case, as Windows names files):
// CreateToolhelp32Snapshot, QueryFullProcessImageNameW.
std::vector<int> processes_of_program(std::string_view program);

// The command line the process was started with, as its process parameters
// hold it (GetCommandLineW of that process): NtQueryInformationProcess for
// its environment block, ReadProcessMemory.
OsResult<std::string> process_command_line(int process_id);

// CommandLineToArgvW: the words of a command line as the started program
// reads them (the first is the program).
std::vector<std::string> split_command_line(std::string_view line);

// The process as a Process: its end can be waited for and its exit code
// read (OpenProcess); like every Process, it is ended if it still runs when
// the object goes.
OsResult<std::unique_ptr<Process>> open_process(int process_id);

// Starts the program with a pipe for its standard input that stays open, and
// nothing written to it, while the Process lives (its output goes to a pipe
// that nobody reads).
OsResult<std::unique_ptr<Process>> start_process_keeping_input(const std::string& program,
                                                              const std::vector<std::string>& args);

}  // namespace morvane::platform::win32
