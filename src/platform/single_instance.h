// The single-instance guard, keyed by the application identifier. The first
// process becomes the primary and is told of every later launch; a later
// process hands its arguments and working folder over and must then exit.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::platform {

struct SecondLaunch {
  std::vector<std::string> args;
  std::string cwd;
};

class InstanceGuard {
 public:
  virtual ~InstanceGuard() = default;
};

enum class InstanceRole { primary, handed_over };

struct InstanceResult {
  InstanceRole role = InstanceRole::primary;
  std::unique_ptr<InstanceGuard> guard;  // held by the primary for its lifetime
};

// How long the primary gives one later launch to send its line, take the
// answer and close: a silent or stopped client must not keep the guard.
inline constexpr std::chrono::milliseconds kInstanceServeDeadline{2000};

// Becomes the primary (calling `on_second` on a thread of the guard for each
// later launch), or hands `launch` to the running primary. Both ends wait
// only briefly: the primary drops a later launch that does not send its
// arguments within `serve_deadline` (tests lengthen it, so that only the
// quit can end the wait on a silent client), and a later launch that cannot
// hand over within 5 s
// (the primary stopped, hung or busy with a silent client) gets an error.
// Releasing the primary's guard (the program's quit) does not wait for
// clients of its pipe. Only a process of the same user takes part: the
// hand-over pipe is its user's alone, and on Windows a later launch hands
// its command line only to a primary of its own user.
std::expected<InstanceResult, std::string> acquire_single_instance(
    std::string_view identifier, const SecondLaunch& launch,
    std::function<void(SecondLaunch)> on_second,
    std::chrono::milliseconds serve_deadline = kInstanceServeDeadline);

}  // namespace morvane::platform
