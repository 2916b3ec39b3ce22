// What a quiet setup program that could not install leaves for the program:
// nobody reads its exit code, so it writes the file "update-failed.json" into
// the data folder before it starts the program the user had again. The
// program takes it at start (whether the setup started it or the user did)
// and tells the user in words.
//
// The file is one JSON object written by installer/morvane.nsi:
//   {"version":"2.1.3","reason":"held"}
// reason "held": the program file stayed held (a virus scanner, another
// program) through the setup's wait; "write": a file could not be written.
#pragma once

#include <string>

namespace morvane {

inline constexpr const char* kSetupFailedFile = "update-failed.json";

// The user's text for the note's content: what happened and what to do.
std::string setup_failure_notice(const std::string& note);

// Reads and removes the note in `data_dir`: its notice, "" when there is none.
std::string take_setup_failure_notice(const std::string& data_dir);

}  // namespace morvane
