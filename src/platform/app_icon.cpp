// The backend-neutral steps of platform/app_icon.h: the alpha rule and the
// change from blue-green-red-alpha to red-green-blue-alpha.
#include "platform/app_icon.h"

#include <algorithm>
#include <utility>

namespace morvane::platform {

std::optional<std::vector<std::uint8_t>> icon_rgba_from_bgra(std::vector<std::uint8_t> colour,
                                                             const MaskReader& read_mask) {
  const std::size_t pixels = colour.size() / 4;
  bool any_alpha = false;
  for (std::size_t i = 0; i < pixels && !any_alpha; ++i) any_alpha = colour[i * 4 + 3] != 0;
  if (!any_alpha) {
    // An icon of the time before alpha channels: its mask says what shows.
    auto mask = read_mask();
    if (!mask) return std::nullopt;
    const std::size_t both = std::min(pixels, mask->size() / 4);
    for (std::size_t i = 0; i < both; ++i) colour[i * 4 + 3] = (*mask)[i * 4] == 0 ? 255 : 0;
  }
  for (std::size_t i = 0; i < pixels; ++i) std::swap(colour[i * 4], colour[i * 4 + 2]);
  return colour;
}

}  // namespace morvane::platform
