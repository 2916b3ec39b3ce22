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

// What the user is shown of a fatal error: one error box (desktop.h), for a
// program whose error output nobody sees. None when the caption is empty.
struct FatalBox {
  std::string_view caption;
  std::string_view text;
};

// Writes the message to the error output (when there is one), shows `box`
// and ends the process with exit code 101: no unwinding, no clean-up. The
// Windows program's box waits for the user to close it; until then the
// desktop loop runs no more tasks (other threads may go on), and a second
// fatal error on another thread waits for this end. A box that only the
// record shows (desktop.h) ends the process at once.
[[noreturn]] void fatal(std::string_view message, FatalBox box = {});

// Calls `handler` (on a thread of its own) when the program is asked to end
// from outside: Ctrl-C or the console closing (SetConsoleCtrlHandler), and
// the Windows session ending (WM_QUERYENDSESSION / WM_ENDSESSION reaching the
// program's top-level window), or the system's own end request (SIGINT and
// SIGTERM on posix). The handler must be quick: Windows ends the process
// soon after WM_ENDSESSION returns. Installed once.
void on_interrupt(std::function<void()> handler);

}  // namespace morvane::platform
