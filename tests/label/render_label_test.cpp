/*
 * Checks render_label from millimetres to finished dots: which sizes it refuses, how it trims the
 * text or replaces an empty one, and how a vertical label is turned. Where it can, a test compares
 * whole images, either two calls of render_label or one call against layout_label on the swapped
 * canvas. mm_to_dots and rotate_counter_clockwise are also checked alone, because the vertical
 * comparison builds on the conversion and the corner test fixes the direction of the turn.
 */
#include "label/render_label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "label/label_fixture.h"
#include "label/label_size.h"
#include "label/layout_label.h"
#include "label/rotate_label.h"
#include "support/test_world.h"

namespace morvane {
namespace {

using morvane::testing::ink_bounds;

// Keeps a TestWorld alive for the length of each rendering test. The size and rotation tests draw
// no text and do without it.
class RenderLabel : public ::testing::Test {
 protected:
  morvane::testing::TestWorld world;
};

// Dots are mm x 203 / 25.4 rounded to the nearest, but at least 1: 200 mm is 1598.4 and gives
// 1598, 300 mm is 2397.6 and gives 2398, and 0.05 mm is 0.4 and is raised to 1. Values that no dot
// count can hold give no result.
TEST(LabelSize, MillimetresToDotsAt203Dpi) {
  struct Case {
    double mm;
    std::uint32_t dots;
  } cases[] = {{40, 320}, {30, 240}, {58, 464}, {0.05, 1}, {0.0625, 1}, {0.07, 1},
               {200, 1598}, {300, 2398}, {25.4, 203}, {10, 80}, {5, 40}};
  for (const Case& c : cases) EXPECT_EQ(label::mm_to_dots(c.mm), c.dots) << c.mm;
  EXPECT_FALSE(label::mm_to_dots(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(label::mm_to_dots(1e300));
  EXPECT_FALSE(label::mm_to_dots(std::nan("")));
}

TEST_F(RenderLabel, RefusesSizesOutsideTheLabelRange) {
  const double inf = std::numeric_limits<double>::infinity();
  // The order of the checks shows in the messages: minus infinity gets the general one, so being
  // finite is tested before being positive. Negative zero counts as zero.
  const std::string not_positive = "Размер этикетки должен быть больше нуля";
  const std::string check = "Проверьте размер этикетки";
  struct Case {
    double w, h;
    std::string error;
  } cases[] = {
      {0, 30, not_positive},      {40, 0, not_positive},     {-1, 30, not_positive},
      {40, -0.0, not_positive},   {std::nan(""), 30, check}, {40, std::nan(""), check},
      {inf, 30, check},           {40, -inf, check},         {1e6, 30, check},
      {200.01, 30, check},        {40, 300.01, check},       {1e308, 1e308, check},
  };
  for (const Case& c : cases) {
    auto r = render_label("1234", c.w, c.h, false, false, std::nullopt);
    ASSERT_FALSE(r) << c.w << " x " << c.h;
    EXPECT_EQ(r.error(), c.error) << c.w << " x " << c.h;
  }
}

TEST_F(RenderLabel, AcceptsTheLargestAndSmallestLabels) {
  auto big = render_label("1234", 200, 300, false, true, std::string("05.03.2026 09:07"));
  ASSERT_TRUE(big) << big.error();
  EXPECT_EQ(big->width, 1598u);
  EXPECT_EQ(big->height, 2398u);
  EXPECT_EQ(big->pixels.size(), 1598u * 2398u);
  // 0.05 mm becomes a single dot, while the margin alone is 6. The bands lie outside the canvas
  // and drawing must cope with that.
  auto tiny = render_label("1234", 0.05, 0.05, true, true, std::string("x"));
  ASSERT_TRUE(tiny) << tiny.error();
  EXPECT_EQ(tiny->width, 1u);
  EXPECT_EQ(tiny->height, 1u);
}

TEST_F(RenderLabel, OnlyZeroAndOneOccurAndTheImageHasTheLabelSize) {
  auto img = render_label("1234", 58, 40, false, true, std::string("05.03.2026 09:07"));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 464u);
  EXPECT_EQ(img->height, 320u);
  // ASSERT stops at the first bad dot instead of reporting up to 464 x 320 = 148480 of them.
  for (std::uint8_t p : img->pixels) ASSERT_LE(p, 1);
  EXPECT_TRUE(ink_bounds(*img).any);
}

TEST_F(RenderLabel, SurroundingWhiteSpaceNeverChangesTheLabel) {
  const auto plain = render_label("1234", 40, 30, false, true, std::nullopt);
  ASSERT_TRUE(plain);
  for (const char* text : {" 1234 ", "\t1234\r\n", "\u00A0\u30001234\u2003"})
    EXPECT_EQ(render_label(text, 40, 30, false, true, std::nullopt), plain) << text;
  // An inner space must survive. This also shows that the comparison above can tell two labels
  // apart.
  EXPECT_NE(render_label("12 34", 40, 30, false, true, std::nullopt), plain);
}

TEST_F(RenderLabel, EmptyTextIsAQuestionMark) {
  const auto question = render_label("?", 40, 30, false, false, std::nullopt);
  ASSERT_TRUE(question);
  // Were the question mark drawn blank, the comparisons below would pass for empty images.
  EXPECT_TRUE(ink_bounds(*question).any);
  for (const char* text : {"", " ", "\n\t \u3000"})
    EXPECT_EQ(render_label(text, 40, 30, false, false, std::nullopt), question) << '"' << text << '"';
}

// The vertical label is the layout on the turned canvas, mapped dot for dot:
// S(j, i) -> R(i, Hd - 1 - j).
TEST_F(RenderLabel, VerticalIsTheTurnedLayoutPixelForPixel) {
  struct Case {
    double w, h;
    bool underline, date;
  } cases[] = {{40, 30, false, false}, {40, 30, true, true}, {58, 40, true, false}, {25, 60, false, true}};
  for (const Case& c : cases) {
    const std::optional<std::string> date =
        c.date ? std::optional<std::string>("05.03.2026 09:07") : std::nullopt;
    auto r = render_label("1234", c.w, c.h, true, c.underline, date);
    ASSERT_TRUE(r);
    const std::uint32_t wd = *label::mm_to_dots(c.w), hd = *label::mm_to_dots(c.h);
    // The layout gets the two sides swapped: a 40 x 30 label is 320 x 240 dots and is laid out 240
    // wide and 320 tall.
    auto s = label::layout_label("1234", hd, wd, c.underline, date);
    ASSERT_TRUE(s);
    ASSERT_EQ(r->width, wd);
    ASSERT_EQ(r->height, hd);
    // The mapping is read backwards, from the result to its source. For 40 x 30, the result's
    // top-left dot comes from row 0, column 239 of the layout, its top-right corner.
    for (std::uint32_t y = 0; y < hd; ++y)
      for (std::uint32_t x = 0; x < wd; ++x)
        ASSERT_EQ(r->pixels[std::size_t{y} * wd + x], s->pixels[std::size_t{x} * hd + (hd - 1 - y)])
            << x << "," << y;
  }
}

TEST(LabelRotation, CornersOfTheLaidOutCanvas) {
  // 3 wide, 2 tall; the dots are numbered so that every one can be followed.
  LabelImage s;
  s.width = 3, s.height = 2;
  const std::uint8_t top_left = 0, top_right = 2;
  for (std::uint8_t k : {top_left, top_right}) {
    s.pixels.assign(6, 0);
    s.pixels[k] = 1;
    const LabelImage r = label::rotate_counter_clockwise(s);
    ASSERT_EQ(r.width, 2u);
    ASSERT_EQ(r.height, 3u);
    // Top-left goes to bottom-left, top-right to top-left.
    const std::size_t expected = k == top_left ? 2 * 2 + 0 : 0;
    // The result is 2 dots wide, so its bottom-left dot, row 2 and column 0, has index 4. Going
    // through all six also shows that no second dot was set.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(r.pixels[i], i == expected ? 1 : 0) << int(k);
  }
}

TEST_F(RenderLabel, VerticalTextReadsFromTheBottomUpWithTheBandsToItsRight) {
  // A vertical label with an underline: the bar, under the text when laid
  // out, ends up as a solid column to the right of the text.
  auto r = render_label("1234", 30, 40, true, true, std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->width, 240u);
  EXPECT_EQ(r->height, 320u);
  // The margin follows the label's height (the laid-out width): 0.06 x 320 = 19.
  const auto ink = ink_bounds(*r);
  EXPECT_GE(ink.top, 19);
  // The last inked row may be at most 319 - 19 = 300.
  EXPECT_LE(ink.bottom, 320 - 20);
  std::int64_t best_col = -1, best = 0;
  for (std::int64_t x = 0; x < 240; ++x) {
    std::int64_t run = 0;
    // Adds up the ink of a whole column, gaps included. The bar is as long as the text, so its
    // column should hold more dots than one through the digits; among equal columns the leftmost
    // is kept.
    for (std::int64_t y = 0; y < 320; ++y) run += r->pixels[static_cast<std::size_t>(y * 240 + x)];
    if (run > best) best = run, best_col = x;
  }
  EXPECT_GT(best_col, 120) << "the bar lies in the right half";
}

TEST_F(RenderLabel, RendersOnManyThreadsAtOnceWithTheSameResult) {
  const auto expected = render_label("А-1234", 58, 40, false, true, std::string("01.01.2026 00:00"));
  ASSERT_TRUE(expected);
  std::vector<std::thread> threads;
  // Sized before the first thread starts and not resized after, so each thread can add to its own
  // element without a lock. The elements are int because those of vector<bool> share bytes.
  std::vector<int> same(6, 0);
  for (std::size_t i = 0; i < same.size(); ++i)
    threads.emplace_back([&, i] {
      // Three renders per thread make it likely that the threads overlap. Each equal image adds 1,
      // hence the 3 expected after joining.
      for (int k = 0; k < 3; ++k)
        same[i] += render_label("А-1234", 58, 40, false, true, std::string("01.01.2026 00:00")) ==
                   expected;
    });
  for (auto& t : threads) t.join();
  for (int n : same) EXPECT_EQ(n, 3);
}

}  // namespace
}  // namespace morvane
