// What a printer put on paper, as the tests look at it: the page a raster
// makes when it is stretched onto a printable area, a PostScript document
// rendered back into pages with the host's Ghostscript, and a comparison
// that allows for the round trip through a page description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace morvane::testing {

// Grey pixels row by row from the top: 0 black, 255 white.
struct GrayPage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// A page and its printable area, in device pixels.
struct PageLayout {
  int page_w = 0, page_h = 0;
  int area_x = 0, area_y = 0, area_w = 0, area_h = 0;
};

// Dots (1 black, 0 white; dots_w × dots_h) stretched onto the printable area
// of a white page, the nearest source dot for each pixel, as COLORONCOLOR
// does; each direction scaled on its own.
GrayPage stretched_page(const std::vector<std::uint8_t>& dots, std::uint32_t dots_w, std::uint32_t dots_h,
                        const PageLayout& layout);

// Every page of a PostScript file rendered at `dpi` by the host's Ghostscript
// (gs, also from under wine), 8-bit grey.
std::expected<std::vector<GrayPage>, std::string> render_postscript(const std::string& ps_path, int dpi);

// The pixels that the other page does not explain: a pixel of either page
// whose colour (black below 128) the other page has nowhere within `slack`
// pixels in each direction; outside a page counts as white. A rendering
// that shifts or rounds edges by up to `slack` pixels gives 0.
std::size_t unexplained_pixels(const GrayPage& a, const GrayPage& b, int slack);

// The black pixels of a page.
std::size_t black_pixels(const GrayPage& page);

}  // namespace morvane::testing
