// How long a test may wait for another process or thread: one place for the
// builds and machines the tests run on. A limit only bounds a wait that ends
// as soon as the work is done, so it is set for the slowest place: the
// sanitizer build on a loaded 2-core CI machine, where a program with its
// web view starts many times slower than the optimised build on a quiet one.
#pragma once

#include <chrono>

namespace morvane::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
#else
inline constexpr bool kSanitizerBuild = false;
#endif

// The factor over a limit that holds for the optimised build on a busy
// machine: 3 in the sanitizer build, times MORVANE_TEST_SLOWDOWN (a whole
// number, 1 when unset) for a machine slower still.
int wait_scale();

// `base` times wait_scale().
std::chrono::milliseconds wait_limit(std::chrono::milliseconds base);

}  // namespace morvane::testing
