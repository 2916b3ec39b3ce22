// The plans of platform/fs_faults.h, the same on every backend: which call
// fails with what, on which paths, and the actions run before a call.
#include "platform/fs_faults.h"

#include <array>
#include <utility>

#include "platform/fs_fault_plans.h"

namespace morvane::platform {

namespace {

struct Plan {
  std::optional<FsFault> fault;
  std::function<bool(std::string_view)> applies;
  std::function<void()> before;
};

constexpr std::size_t kCalls = static_cast<std::size_t>(FsCall::remove) + 1;
std::array<Plan, kCalls> g_plans;

Plan& plan_of(FsCall call) { return g_plans[static_cast<std::size_t>(call)]; }

}  // namespace

std::optional<FsFault> fs_fault_plans::planned(FsCall call, std::optional<std::string_view> path) {
  Plan& plan = plan_of(call);
  if (plan.fault && (!plan.applies || !path || plan.applies(*path))) return plan.fault;
  if (plan.before) plan.before();
  return std::nullopt;
}

FsFaults::FsFaults() {
  g_plans.fill(Plan{});
  fs_fault_plans::install_faulty_table();
}

FsFaults::~FsFaults() {
  fs_fault_plans::restore_real_table();
  g_plans.fill(Plan{});
}

void FsFaults::inject(FsCall call, FsFault fault, std::function<bool(std::string_view)> applies) {
  Plan& plan = plan_of(call);
  plan.fault = fault;
  plan.applies = std::move(applies);
}

void FsFaults::before(FsCall call, std::function<void()> action) { plan_of(call).before = std::move(action); }

}  // namespace morvane::platform
