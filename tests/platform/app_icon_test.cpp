// The default window icon: the last steps from an icon's bitmaps to the
// picture (the alpha rule, the byte order), and the program's own icon as
// every build loads it (the icon group of the Windows program file, which
// this test program carries too; the compiled-in .ico here).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/app_icon.h"
#include "support/case_name.h"

namespace morvane::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct PixelCase {
  const char* name;
  Bytes colour;               // blue, green, red, alpha
  std::optional<Bytes> mask;  // the mask as read; none: the read failed
  bool mask_read;             // whether the rule reads the mask at all
  std::optional<Bytes> rgba;  // the picture; none: no picture
};
void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class IconPixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(IconPixels, FollowTheAlphaRuleAndBecomeRgba) {
  const PixelCase& c = GetParam();
  int reads = 0;
  auto rgba = icon_rgba_from_bgra(c.colour, [&] {
    ++reads;
    return c.mask;
  });
  EXPECT_EQ(rgba, c.rgba);
  EXPECT_EQ(reads, c.mask_read ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    , IconPixels,
    ::testing::Values(
        // Any alpha that is not 0 means the image has its own: every alpha
        // stays, 0 and partial ones included, and the mask is never read.
        PixelCase{"OwnAlphaKept", {1, 2, 3, 255, 10, 20, 30, 0, 40, 50, 60, 128}, Bytes{}, false,
                  Bytes{3, 2, 1, 255, 30, 20, 10, 0, 60, 50, 40, 128}},
        // No alpha at all: black in the mask is opaque, white transparent.
        PixelCase{"MaskDecides", {1, 2, 3, 0, 4, 5, 6, 0}, Bytes{0, 0, 0, 0, 255, 255, 255, 0}, true,
                  Bytes{3, 2, 1, 255, 6, 5, 4, 0}},
        // Only the mask pixel's first byte counts.
        PixelCase{"MaskFirstByte", {1, 2, 3, 0, 4, 5, 6, 0}, Bytes{0, 255, 255, 255, 1, 0, 0, 0}, true,
                  Bytes{3, 2, 1, 255, 6, 5, 4, 0}},
        // A shorter mask sets the pixels both hold; the rest stay transparent.
        PixelCase{"MaskShorter", {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}, Bytes{0, 0, 0, 0, 0, 0, 0, 0}, true,
                  Bytes{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 0}},
        PixelCase{"MaskUnreadable", {1, 2, 3, 0}, std::nullopt, true, std::nullopt}),
    testing::CaseName());

bool near(const std::uint8_t* px, int r, int g, int b, int tolerance) {
  return std::abs(px[0] - r) <= tolerance && std::abs(px[1] - g) <= tolerance && std::abs(px[2] - b) <= tolerance;
}

// The icon at the large-icon size: 32 px, as Windows gives a program whose
// manifest claims no DPI awareness at any screen's dpi (and wine at 96): a
// white printer outline on a rounded square of the accent colour #cb11ab,
// its corners transparent.
TEST(AppIcon, IsTheProgramIconAtTheLargeIconSize) {
  auto icon = load_app_icon();
  ASSERT_TRUE(icon) << "the program's icon did not load";
  EXPECT_EQ(icon->width, 32);
  EXPECT_EQ(icon->height, 32);
  ASSERT_EQ(icon->rgba.size(), static_cast<std::size_t>(icon->width * icon->height * 4));
  const auto at = [&](int x, int y) { return &icon->rgba[static_cast<std::size_t>(y * icon->width + x) * 4]; };
  for (auto [x, y] : {std::pair{0, 0}, {icon->width - 1, 0}, {0, icon->height - 1}, {icon->width - 1, icon->height - 1}})
    EXPECT_EQ(at(x, y)[3], 0) << "corner " << x << "," << y;
  int accent = 0, white = 0;
  for (int y = 0; y < icon->height; ++y)
    for (int x = 0; x < icon->width; ++x) {
      const std::uint8_t* px = at(x, y);
      if (px[3] != 255) continue;
      accent += near(px, 0xcb, 0x11, 0xab, 8);
      white += near(px, 255, 255, 255, 16);
    }
  const int all = icon->width * icon->height;
  EXPECT_GT(accent, all * 2 / 5) << "the body is not the accent colour";
  EXPECT_GT(white, all / 12) << "no white outline";
}

}  // namespace
}  // namespace morvane::platform
