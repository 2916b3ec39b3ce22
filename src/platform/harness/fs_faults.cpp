// The plans of platform/fs_faults.h, the same on every backend: which call
// fails with what, on which paths, how often, or which one call by its
// number, and the actions run before a call.
#include "platform/fs_faults.h"

#include <array>
#include <utility>

#include "platform/fs_busy.h"
#include "platform/fs_fault_plans.h"

namespace morvane::platform {

namespace {

struct Plan {
  std::optional<FsFault> fault;
  std::function<bool(std::string_view)> applies;
  int times = -1;  // failures still to come; -1: every call
  int failed = 0;
  std::function<void()> before;
};

constexpr std::size_t kCalls = static_cast<std::size_t>(FsCall::remove) + 1;
std::array<Plan, kCalls> g_plans;
std::chrono::milliseconds g_paused{0};
bool g_sqlite_covered = false;
int g_calls = 0;
// The one call of fail_nth_call: its number and its fault.
int g_nth = 0;
FsFault g_nth_fault = FsFault::io_error;

Plan& plan_of(FsCall call) { return g_plans[static_cast<std::size_t>(call)]; }

}  // namespace

std::optional<FsFault> fs_fault_plans::planned(FsCall call, std::optional<std::string_view> path) {
  Plan& plan = plan_of(call);
  if (++g_calls == g_nth) return g_nth_fault;
  if (plan.fault && plan.times != 0 && (!plan.applies || !path || plan.applies(*path))) {
    if (plan.times > 0) --plan.times;
    ++plan.failed;
    return plan.fault;
  }
  if (plan.before) plan.before();
  return std::nullopt;
}

void fs_fault_plans::pause(std::chrono::milliseconds pause) { g_paused += pause; }

FsFaults::FsFaults() {
  g_plans.fill(Plan{});
  g_paused = std::chrono::milliseconds(0);
  g_calls = g_nth = 0;
  fs_fault_plans::install_faulty_table();
  fs_busy::pause_fn() = fs_fault_plans::pause;
}

FsFaults::~FsFaults() {
  if (g_sqlite_covered) fs_fault_plans::restore_real_sqlite_calls();
  g_sqlite_covered = false;
  fs_busy::pause_fn() = fs_busy::sleep_pause;
  fs_fault_plans::restore_real_table();
  g_plans.fill(Plan{});
  g_calls = g_nth = 0;
}

void FsFaults::inject(FsCall call, FsFault fault, std::function<bool(std::string_view)> applies) {
  inject_times(call, fault, -1, std::move(applies));
}

void FsFaults::inject_times(FsCall call, FsFault fault, int times, std::function<bool(std::string_view)> applies) {
  Plan& plan = plan_of(call);
  plan.fault = fault;
  plan.applies = std::move(applies);
  plan.times = times;
}

void FsFaults::fail_nth_call(int n, FsFault fault) {
  g_nth = g_calls + n;
  g_nth_fault = fault;
}

int FsFaults::calls() const { return g_calls; }

int FsFaults::failures(FsCall call) const { return plan_of(call).failed; }

std::chrono::milliseconds FsFaults::paused() const { return g_paused; }

void FsFaults::cover_sqlite() {
  if (g_sqlite_covered) return;
  fs_fault_plans::install_faulty_sqlite_calls();
  g_sqlite_covered = true;
}

void FsFaults::before(FsCall call, std::function<void()> action) { plan_of(call).before = std::move(action); }

}  // namespace morvane::platform
