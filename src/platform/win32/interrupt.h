// The other way an end request reaches the handler of platform::on_interrupt
// (thread.h): the session ending, which Windows tells the program's top-level
// window (WM_ENDSESSION) rather than its console; and the fatal end, which
// the loop's window must know of while its error box waits for the user.
// Private to the win32 backend.
#pragma once

namespace morvane::platform::win32 {

// Runs the installed handler on a thread of its own, as the console's Ctrl-C
// does, and waits for it; false when none is installed.
bool run_interrupt_handler();

// Whether a fatal error is ending the process. Its box runs a message loop
// of its own, which also hands our hidden window its messages: from then on
// the window runs no more tasks, tray clicks or timers.
bool fatal_end_begun();

}  // namespace morvane::platform::win32
