// The label raster: a cell number laid out on a label of the given size.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "label/label_image.h"

namespace morvane {

// `extra_line`: the date line under the main text, or none.
std::expected<LabelImage, std::string> render_label(std::string_view text, double width_mm,
                                                    double height_mm, bool vertical,
                                                    bool underline_number,
                                                    const std::optional<std::string>& extra_line);

}  // namespace morvane
