// The key events a barcode scanner sends for a code, in the US layout that
// scanners emulate: a press and a release per character with its virtual-key
// and set-1 scan code, the left Shift around capitals, Enter at the end.
#pragma once

#include <string_view>
#include <vector>

#include "platform/harness.h"

namespace morvane::testing {

// Digits, letters and "-"; any other character fails the running test.
std::vector<platform::TypedKey> scanner_keys(std::string_view code, bool enter = true);

}  // namespace morvane::testing
