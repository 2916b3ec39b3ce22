/*
 * Works out, once per process, the factor that stretches the tests' time limits.
 */
#include "support/wait_limits.h"

#include <charconv>

#include "platform/env.h"

namespace morvane::testing {

namespace {

int machine_slowdown() {
  const platform::EnvValue v = platform::env_lookup("MORVANE_TEST_SLOWDOWN");
  int n = 1;
  if (v.state != platform::EnvState::value) return n;
  const char* end = v.value.data() + v.value.size();
  // The whole text must be a number of at least 1: "2x", "0" and a value too large for int all
  // give 1.
  if (std::from_chars(v.value.data(), end, n).ptr != end || n < 1) return 1;
  return n;
}

}  // namespace

int wait_scale() {
  static const int scale = (kSanitizerBuild ? 3 : 1) * machine_slowdown();
  return scale;
}

std::chrono::milliseconds wait_limit(std::chrono::milliseconds base) { return base * wait_scale(); }

}  // namespace morvane::testing
