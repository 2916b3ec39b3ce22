// posix backend of platform/fs_faults.h: the neutral calls and faults mapped
// onto the system-call table of sys_calls.h and errno values.
#include "platform/fs_faults.h"

#include <cerrno>
#include <optional>
#include <string>

#include "platform/posix/os_error.h"
#include "platform/posix/sys_calls.h"

namespace morvane::platform {

namespace {

constexpr int kCalls = 6;

struct Plan {
  std::optional<FsFault> fault;
  std::function<bool(std::string_view)> applies;
  std::function<void()> before;
};

Plan g_plans[kCalls];

int errno_of(FsFault fault) {
  switch (fault) {
    case FsFault::disk_full: return ENOSPC;
    case FsFault::io_error: return EIO;
    case FsFault::access_denied: return EACCES;
  }
  return EIO;
}

// True when the call is to fail (errno set); runs the test's action otherwise.
bool fails(FsCall call, const char* path) {
  Plan& plan = g_plans[static_cast<int>(call)];
  if (plan.fault && (!plan.applies || !path || plan.applies(path))) {
    errno = errno_of(*plan.fault);
    return true;
  }
  if (plan.before) plan.before();
  return false;
}

const posix::FileSysCalls& real() { return posix::real_file_sys_calls(); }

constexpr posix::FileSysCalls kFaulty{
    [](const char* path, int flags, mode_t mode) { return fails(FsCall::create, path) ? -1 : real().open(path, flags, mode); },
    [](int fd, const void* data, std::size_t size) -> ssize_t {
      return fails(FsCall::write, nullptr) ? -1 : real().write(fd, data, size);
    },
    [](int fd) { return fails(FsCall::flush, nullptr) ? -1 : real().fsync(fd); },
    [](const char* from, const char* to) { return fails(FsCall::rename, to) ? -1 : real().rename(from, to); },
    [](const char* from, const char* to) { return fails(FsCall::link, to) ? -1 : real().link(from, to); },
    [](const char* path) { return fails(FsCall::remove, path) ? -1 : real().unlink(path); },
};

}  // namespace

OsError fs_fault_error(FsFault fault) { return posix::os_error(errno_of(fault)); }

FsFaults::FsFaults() {
  for (Plan& p : g_plans) p = Plan{};
  posix::file_sys_calls() = kFaulty;
}

FsFaults::~FsFaults() {
  posix::file_sys_calls() = real();
  for (Plan& p : g_plans) p = Plan{};
}

void FsFaults::inject(FsCall call, FsFault fault, std::function<bool(std::string_view)> applies) {
  Plan& plan = g_plans[static_cast<int>(call)];
  plan.fault = fault;
  plan.applies = std::move(applies);
}

void FsFaults::before(FsCall call, std::function<void()> action) {
  g_plans[static_cast<int>(call)].before = std::move(action);
}

}  // namespace morvane::platform
