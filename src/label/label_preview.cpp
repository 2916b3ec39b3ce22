/*
 * Turns a cell text and a size in millimetres into a Base64 PNG. Both inputs are checked before
 * anything is rendered; after that the image passes from render_label to the PNG encoder and then
 * to Base64, and the first failure ends the chain with its text.
 */
#include "label/label_preview.h"

#include <optional>

#include "core/base64.h"
#include "label/label_size.h"
#include "label/png_encode.h"
#include "label/render_label.h"
#include "platform/clock.h"
#include "text/utf8.h"

namespace morvane {

namespace {

constexpr std::string_view kCellTooLongError = "Номер ячейки слишком длинный";
constexpr const char* kDateLineFormat = "%d.%m.%Y %H:%M";


}  // namespace

std::expected<std::string, std::string> render_label_preview(std::string_view cell, double width,
                                                             double height, bool vertical,
                                                             bool underline, bool with_date) {
  if (!label::label_size_in_range(width, height))
    return std::unexpected(std::string(label::kCheckSizeError));
  // The limit counts decoded characters, not bytes: 64 Cyrillic letters take 128 bytes and still
  // pass.
  if (utf8_decode_lossy(cell).size() > kMaxPreviewCellChars)
    return std::unexpected(std::string(kCellTooLongError));
  std::optional<std::string> date_line;
  // Read anew on each call, so equal arguments can give different images; without a date the
  // optional stays empty and no date line is requested.
  if (with_date) date_line = platform::local_time_text(kDateLineFormat);
  auto image = render_label(cell, width, height, vertical, underline, date_line);
  if (!image) return std::unexpected(image.error());
  return base64_encode(label::encode_png(*image));
}

std::string label_preview_error(std::string error) { return error; }

std::expected<std::string, std::string> label_preview(std::string_view cell, double width,
                                                      double height, bool vertical,
                                                      bool underline_number, bool print_datetime) {
  auto png = render_label_preview(cell, width, height, vertical, underline_number, print_datetime);
  if (!png) return std::unexpected(label_preview_error(std::move(png.error())));
  return png;
}

}  // namespace morvane
