/*
 * Draws the label and sends the raster down one of two printing paths, chosen by the mode in the
 * settings. An error from drawing or printing is returned as it came.
 */
#include "printing/print_label.h"

#include <algorithm>
#include <optional>

#include "label/render_label.h"
#include "niimbot/niimbot.h"
#include "platform/clock.h"
#include "printing/windows_printer.h"

namespace morvane {

// Clamped before the narrowing cast: 256 gives 5 here, where a bare cast would wrap it to 0.
std::uint8_t niimbot_density(std::int64_t density) {
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(density, 1, 5));
}

std::expected<void, std::string> print_label(const Settings& settings, std::string_view text) {
  // Stays empty unless the settings ask for the date; the time is that of printing, not of
  // queueing.
  std::optional<std::string> date_line;
  if (settings.print_datetime) date_line = platform::local_time_text("%d.%m.%Y %H:%M");
  // The raster comes first: a label that cannot be drawn touches no printer.
  auto image = render_label(text, settings.width, settings.height, settings.vertical,
                            settings.underline_number, date_line);
  if (!image) return std::unexpected(std::move(image.error()));
  if (settings.mode == "niimbot")
    return niimbot_print_blocking(settings.niimbot_address, *image,
                                  niimbot_density(settings.density));
  return print_on_windows_printer(settings, *image);
}

}  // namespace morvane
