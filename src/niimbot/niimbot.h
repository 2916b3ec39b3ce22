// The NIIMBOT Bluetooth LE printer as the rest of the program uses it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "label/label_image.h"

namespace morvane {

// Prints one label on the printer at `address` (as stored in the settings;
// trimmed here), reusing the cached connection. Blocks the calling thread until
// the job has ended; NIIMBOT jobs never overlap. Errors come back unchanged.
std::expected<void, std::string> niimbot_print_blocking(std::string_view address,
                                                        const LabelImage& image,
                                                        std::uint8_t density);

struct NiimbotDevice {
  std::string name;
  std::string address;  // "AA:BB:CC:DD:EE:FF"
};

// Scans for printers nearby; errors are "Bluetooth: " + the library's text.
std::expected<std::vector<NiimbotDevice>, std::string> find_niimbot();

}  // namespace morvane
