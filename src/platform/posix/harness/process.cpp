// posix backend of platform/harness.h's processes: posix_spawn, pipes,
// waitpid, SIGINT for the console's Ctrl-C, SIGKILL.
#include "platform/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/posix/os_error.h"
#include "platform/posix/unique_fd.h"

// Runs child programs with our own environment, in two ways. run_process feeds the child its
// input, collects its output and reaps it before returning. start_process returns at once with a
// PosixProcess, through which the caller polls, signals and finally reaps the child. Both paths
// share argv_of for the arguments and decode_status for the exit code.
extern char** environ;

namespace morvane::platform {

namespace {

using posix::os_error;
using posix::retry_on_eintr;
using posix::UniqueFd;

// The array borrows the strings' buffers, so program and args must stay alive and unchanged until
// the spawn returns. The program itself is argv[0], and the null entry ends the list.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// A child that exits with 3 gives 3; one ended by a signal has no exit code and gives -1.
int decode_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Owns the child until it is reaped. Destroying it earlier kills the child and waits for it, so no
// zombie stays behind; a copy would reap the same pid twice, hence no copying.
class PosixProcess final : public Process {
 public:
  explicit PosixProcess(pid_t pid) : pid_(pid) {}
  ~PosixProcess() override {
    if (!done_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PosixProcess(const PosixProcess&) = delete;
  PosixProcess& operator=(const PosixProcess&) = delete;

  std::optional<int> wait_for(std::chrono::milliseconds limit) override {
    // A child can be reaped just once, so later calls answer from the stored code.
    if (done_) return code_;
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      // WNOHANG returns 0 while the child still runs. The clock is read after this check, so a
      // limit of 0 still polls once.
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        done_ = true;
        code_ = decode_status(status);
        return code_;
      }
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void interrupt() override { ::kill(pid_, SIGINT); }
  void kill() override { ::kill(pid_, SIGKILL); }
  int id() const override { return pid_; }

 private:
  pid_t pid_;
  bool done_ = false;
  int code_ = -1;
};

}  // namespace

OsResult<ProcessResult> run_process(const std::string& program, const std::vector<std::string>& args,
                                    const std::string& input) {
  int in_pipe[2], out_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) return std::unexpected(os_error(errno));
  UniqueFd in_read(in_pipe[0]), in_write(in_pipe[1]);
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(os_error(errno));
  UniqueFd out_read(out_pipe[0]), out_write(out_pipe[1]);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The duplicates on 0 and 1 lose close-on-exec, while the original pipe ends keep it and vanish
  // from the child at exec.
  posix_spawn_file_actions_adddup2(&fa, in_read.get(), 0);
  posix_spawn_file_actions_adddup2(&fa, out_write.get(), 1);
  auto argv = argv_of(program, args);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  in_read.reset();
  // Were our copy of the write end left open, the read loop below would never see the end of the
  // output.
  out_write.reset();
  // posix_spawn returns its error number rather than setting errno.
  if (rc != 0) return std::unexpected(os_error(rc));
  // Feed and drain together, so neither side blocks on a full pipe.
  std::thread feeder([fd = std::move(in_write), &input] {
    // The thread owns the write end, which closes when it finishes and so gives the child its end
    // of input.
    std::size_t done = 0;
    ::signal(SIGPIPE, SIG_IGN);
    while (done < input.size()) {
      ssize_t n = retry_on_eintr([&] { return ::write(fd.get(), input.data() + done, input.size() - done); });
      // A child that stops reading early is no error; the rest of the input is dropped.
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  });
  ProcessResult result;
  char buf[65536];
  for (;;) {
    ssize_t n = retry_on_eintr([&] { return ::read(out_read.get(), buf, sizeof buf); });
    if (n <= 0) break;
    result.out.append(buf, static_cast<std::size_t>(n));
  }
  out_read.reset();
  // The feeder reads the caller's input by reference, so it must end before this function returns.
  feeder.join();
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exit_code = decode_status(status);
  return result;
}

OsResult<std::unique_ptr<Process>> start_process(const std::string& program, const std::vector<std::string>& args) {
  auto argv = argv_of(program, args);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return std::unexpected(os_error(rc));
  return std::unique_ptr<Process>(new PosixProcess(pid));
}

}  // namespace morvane::platform
