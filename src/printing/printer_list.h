// The names of the Windows printers for the settings page.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace morvane {

// EnumPrintersW (local and connections, level 4) in its two calls; names as
// UTF-8 sorted by their bytes. Any failure gives an empty list.
std::vector<std::string> enum_printer_names();

// Runs the enumeration on a thread of its own and waits at most `deadline`
// for it; after that the answer is empty and the enumeration runs on to its
// end unobserved. Never fails.
std::vector<std::string> list_printers_with_timeout(std::chrono::milliseconds deadline);

// The command body: the list, or empty after 7 seconds.
std::vector<std::string> list_printers();

}  // namespace morvane
