// Threads with a chosen stack size, and the fatal exit.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace morvane::platform {

// Starts a detached thread; fails with the system's text when it cannot.
std::expected<void, std::string> spawn_detached(std::function<void()> body,
                                                std::size_t stack_bytes = 0);

// Runs `body` on a new thread with the given stack and waits for it to end.
std::expected<void, std::string> run_on_thread(std::function<void()> body,
                                               std::size_t stack_bytes);

// Writes the message to the error output and ends the process at once:
// no unwinding, no clean-up, no other thread goes on.
[[noreturn]] void fatal(std::string_view message);

// Calls `handler` (on a thread of its own) when the program is asked to end
// from outside: Ctrl-C or the console closing (SetConsoleCtrlHandler), and
// the Windows session ending (WM_QUERYENDSESSION / WM_ENDSESSION reaching the
// program's top-level window); here SIGINT and SIGTERM. The handler must be
// quick: Windows ends the process soon after WM_ENDSESSION returns.
// Installed once.
void on_interrupt(std::function<void()> handler);

}  // namespace morvane::platform
