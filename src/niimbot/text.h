// The few text rules of the NIIMBOT client.
#pragma once

#include <string_view>

namespace morvane {

// Whether the Unicode upper case of `name` begins, byte for byte, with the
// ASCII `prefix`.
bool upper_case_starts_with(std::string_view name, std::string_view prefix);

}  // namespace morvane
