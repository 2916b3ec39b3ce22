// Start-up and shutdown of the program.
#pragma once

namespace morvane {

// Decides between host mode and the application, runs it and ends the process
// with its exit code.
[[noreturn]] void run();

}  // namespace morvane
