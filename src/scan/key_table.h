// The characters a scanner's key-downs stand for, by Windows virtual-key code
// (independent of the active keyboard layout, as a scanner types in any).
#pragma once

#include <cstdint>

namespace morvane {

// The ASCII character of a key-down, or '\0' for a key that adds none.
// `shift`: Shift held at that key; `caps`: Caps Lock toggled on.
char key_character(std::uint32_t vk, bool shift, bool caps);

}  // namespace morvane
