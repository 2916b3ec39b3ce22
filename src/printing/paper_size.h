// The label's paper as the Windows driver sees it, and the 1 mm rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvane {

// Millimetres to the DEVMODE's tenths of a millimetre: rounded half away
// from zero and held to the 16-bit range (NaN gives 0).
std::int16_t paper_tenths(double mm);

// A number in its shortest decimal form, never with an exponent: 58, 58.5.
std::string shortest_decimal(double value);

// None when the driver's page (mm) is within 1.0 mm of the label in both
// directions, else the refusal text.
std::optional<std::string> page_mismatch(double width, double height, double page_width,
                                         double page_height);

}  // namespace morvane
