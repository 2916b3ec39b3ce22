// Programs of the host machine (platform/harness.h) on posix: this machine's
// own, through run_process with the standard error joined to the output.
#include "platform/harness.h"

namespace morvane::platform {

OsResult<ProcessResult> run_host_program(const std::string& program, const std::vector<std::string>& args,
                                         std::chrono::milliseconds) {
  // sh passes the program and its arguments on untouched as "$0" "$@".
  std::vector<std::string> sh_args = {"-c", "exec \"$0\" \"$@\" 2>&1", program};
  sh_args.insert(sh_args.end(), args.begin(), args.end());
  return run_process("/bin/sh", sh_args, "");
}

OsResult<std::string> host_path(const std::string& path) { return path; }

}  // namespace morvane::platform
