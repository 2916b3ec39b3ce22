// What a test planned for the file layer's calls (platform/fs_faults.h), kept
// in one place for every backend; each backend's harness maps a planned
// fault onto its own call table and error numbers. Private to the harness.
#pragma once

#include <optional>
#include <string_view>

#include "platform/fs_faults.h"

namespace morvane::platform::fs_fault_plans {

// The fault a call is to fail with now. `path` is what the call names, or
// none for a call on an open file (which every path's plan covers). When no
// fault applies, the test's action for the call runs first and none is
// answered: the call then goes ahead.
std::optional<FsFault> planned(FsCall call, std::optional<std::string_view> path);

// The backend's part: its call table swapped for the faulty one, and back.
void install_faulty_table();
void restore_real_table();

}  // namespace morvane::platform::fs_fault_plans
