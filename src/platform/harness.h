// What tests, benchmarks and tools need of the system that the program does
// not: starting a program and talking to it, changing this process's
// environment, and typing on the system keyboard. Built as a library of its
// own (morvane_platform_harness) that no product library links, so the
// program cannot come to rely on it.
//
// Processes: CreateProcessW with arguments on Windows, standard input and
// output through pipes; interrupt() is the console's Ctrl-C
// (GenerateConsoleCtrlEvent on the program's own console there, SIGINT on posix).
//
// Test printers: under wine a real printer of the spooler, wine's PostScript
// driver writing every document into a file; on posix the spooler is the
// simulation (platform/sim/spooler_sim.h), which its tests drive directly.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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
// when `folder` is set: symlink(2) on posix; on Windows CreateSymbolicLinkW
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
// not Unicode: the bytes as they are on posix; on Windows, whose environment is
// UTF-16, each byte of an invalid part becomes an unpaired surrogate.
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
// the simulated devices are built in.
OsResult<void> type_keys(const std::vector<TypedKey>& keys, std::chrono::milliseconds gap);

// --- files that another program holds ---------------------------------------

// How a holder shares the file it keeps open.
enum class HoldShare {
  nothing,     // share mode 0: every other open fails meanwhile
  everything,  // FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
};

// Opens the existing file at `path` for reading, as an antivirus or a sync
// client does, calls `on_held` once it is open and keeps it open for `hold`:
// CreateFileW with that share mode on Windows; on posix a plain open, which
// refuses nobody. Tests run it in another process (platform_helper hold).
OsResult<void> hold_file(std::string_view path, HoldShare share, std::chrono::milliseconds hold,
                         const std::function<void()>& on_held);

// --- programs of the machine the tests run on ---------------------------------

// Runs a program of the host machine to completion: on posix any program; under
// wine a Linux program (an absolute Unix path) with Unix paths as arguments.
// `out` holds its standard output and error. Fails with kOsErrorTimeout when
// it has not ended within `limit`; the limit holds under wine, where the end
// is watched from outside (wine's CreateProcessW starts a Linux program
// without a handle to it or its standard streams), not on posix.
OsResult<ProcessResult> run_host_program(const std::string& program, const std::vector<std::string>& args,
                                         std::chrono::milliseconds limit);

// A path of ours as the host's programs name it (wine_get_unix_file_name
// under wine; the path itself on posix).
OsResult<std::string> host_path(const std::string& path);

// --- test printers ---------------------------------------------------------

// One printer with one paper, as its description file gives it to the driver.
struct TestPrinterPaper {
  std::string name;
  double width_mm = 58;  // the paper
  double height_mm = 40;
  // The unprintable edges: left, top, right, bottom.
  double margin_left_mm = 0, margin_top_mm = 0, margin_right_mm = 0, margin_bottom_mm = 0;
  int dpi = 203;
  // The file every printed document is written into (appended, not replaced).
  std::string output;
  // Left installed when the object goes, for a person trying the program by
  // hand; a later install of the same name replaces it and its driver.
  bool lasting = false;
};

// An installed test printer; removed with its driver when it goes.
class TestPrinter {
 public:
  virtual ~TestPrinter() = default;
};

// Under wine: AddPrinterDriverExW of wine's PostScript driver (wineps.drv)
// with a PPD of that paper, and AddPrinterW with the output file as its port;
// a printer of that name left by an earlier run is replaced. Here: an error,
// there being no real spooler.
OsResult<std::unique_ptr<TestPrinter>> install_test_printer(const TestPrinterPaper& paper_setup);

}  // namespace morvane::platform
