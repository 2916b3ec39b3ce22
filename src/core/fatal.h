// The program's fatal error: a broken invariant or a thread that cannot be
// made, after which it cannot go on. The user of the Windows program has no
// console, so besides the error output they are told in a box of their own.
#pragma once

#include <string_view>

namespace morvane {

// Ends the process at once (platform/thread.h's fatal exit, code 101).
// `message` goes to the error output as it stands; the box, titled with the
// product's name, shows `for_user` (what failed, in the user's words) with
// `message` below it for whoever the user asks for help.
[[noreturn]] void fatal(std::string_view message, std::string_view for_user);

}  // namespace morvane
