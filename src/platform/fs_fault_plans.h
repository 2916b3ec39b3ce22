// What a test planned for the file layer's calls (platform/fs_faults.h), kept
// in one place for every backend; each backend's harness maps a planned
// fault onto its own call table and error numbers. Private to the harness.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/fs_faults.h"

namespace morvane::platform::fs_fault_plans {

// The fault a call is to fail with now. `path` is what the call names, or
// none for a call on an open file (which every path's plan covers). When no
// fault applies, the test's action for the call runs first and none is
// answered: the call then goes ahead.
std::optional<FsFault> planned(FsCall call, std::optional<std::string_view> path);

// The backend's part: its call table swapped for the faulty one, and back;
// SQLite's VFS calls that the backend knows swapped for faulty ones, and back
// (SQLite's own pauses then go through pause()).
void install_faulty_table();
void restore_real_table();
void install_faulty_sqlite_calls();
void restore_real_sqlite_calls();

// The file layer's pause while a plan is installed: none, only counted.
void pause(std::chrono::milliseconds pause);

}  // namespace morvane::platform::fs_fault_plans
