// Printing one label raster on a Windows printer through its driver.
#pragma once

#include <expected>
#include <string>

#include "core/settings.h"
#include "label/label_image.h"

namespace morvane {

// Sets the driver's paper to the label size, checks the page it reports
// against the label (1 mm), and stretches the raster onto the printable area
// as one page of the document "Морвейн". Every handle, device context and
// document is released or aborted on every path.
std::expected<void, std::string> print_on_windows_printer(const Settings& settings,
                                                          const LabelImage& image);

}  // namespace morvane
