// The line a later launch hands to the running primary, the same on every
// backend: one JSON object {"args":[...],"cwd":...} and a line feed, answered
// by "ok". Private to the single-instance guards of the backends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/single_instance.h"

namespace morvane::platform::instance_line {

// A line longer than this is a flood, not a launch.
inline constexpr std::size_t kMaxLine = 1u << 20;

// The launch as one line, line feed included (text that is not UTF-8 is
// replaced, never refused).
std::string write(const SecondLaunch& launch);
// What a line holds; members that are missing or of the wrong type are left empty.
SecondLaunch read(std::string_view line);

}  // namespace morvane::platform::instance_line
