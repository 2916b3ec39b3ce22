// The settings page's label preview: the label exactly as the printer path
// renders it, one PNG pixel per printer dot, as standard Base64 text.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace morvane {

inline constexpr std::size_t kMaxPreviewCellChars = 64;

// Checks the size (finite, 0 < width <= 200, 0 < height <= 300 mm) and the
// cell (at most 64 characters, untrimmed), renders, encodes. `with_date` adds
// the current local date and time.
std::expected<std::string, std::string> render_label_preview(std::string_view cell, double width,
                                                             double height, bool vertical,
                                                             bool underline, bool with_date);

// The command's error reply for a failure text: the text itself.
std::string label_preview_error(std::string error);

// The command body: the Base64 PNG, or the error reply.
std::expected<std::string, std::string> label_preview(std::string_view cell, double width,
                                                      double height, bool vertical,
                                                      bool underline_number, bool print_datetime);

}  // namespace morvane
