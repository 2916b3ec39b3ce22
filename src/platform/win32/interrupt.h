// The other way an end request reaches the handler of platform::on_interrupt
// (thread.h): the session ending, which Windows tells the program's top-level
// window (WM_ENDSESSION) rather than its console. Private to the win32 backend.
#pragma once

namespace morvane::platform::win32 {

// Runs the installed handler on a thread of its own, as the console's Ctrl-C
// does, and waits for it; false when none is installed.
bool run_interrupt_handler();

}  // namespace morvane::platform::win32
