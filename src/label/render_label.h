// The label raster: a cell number laid out on a label of the given size.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "label/label_image.h"

namespace morvane {

// The text is trimmed of white space ("?" when nothing is left); `vertical`
// lays it along the label's height, reading from the bottom up; `extra_line`
// is the date line under the main text, or none. Fails with "Проверьте размер
// этикетки" for a size that is not finite or above 200 x 300 mm, with "Размер
// этикетки должен быть больше нуля" for one of 0 or less, and with the label
// font's error text. Safe to call from several threads at once.
std::expected<LabelImage, std::string> render_label(std::string_view text, double width_mm,
                                                    double height_mm, bool vertical,
                                                    bool underline_number,
                                                    const std::optional<std::string>& extra_line);

}  // namespace morvane
