/*
 * Checks that text is measured, rasterised and stamped by the same rules, so a printed line lands
 * where the layout arithmetic says. The first tests work on a single face: a size is set, then
 * glyph metrics are compared with bitmaps or with each other. The next ones stamp hand-made
 * bitmaps onto tiny canvases, and the later ones run whole lines through draw_text_line and
 * compare its returned extent, the ink on the canvas and measure_text. The face's size is state
 * that metrics and bitmaps depend on, so set_size has to come before either is read.
 */
#include "label/draw_text_line.h"

#include <gtest/gtest.h>

#include <cmath>

#include "label/label_fixture.h"
#include "label/measure_text.h"

namespace morvane::label {
namespace {

using morvane::testing::bold_font;
using morvane::testing::ink_bounds;
using morvane::testing::regular_font;

// Makes a white canvas with one byte per dot, stored row by row, so dot (x, y) is at y * w + x.
// The width is widened to size_t before the multiplication, which keeps the product from wrapping
// at 32 bits.
LabelImage blank(std::uint32_t w, std::uint32_t h) {
  LabelImage c;
  c.width = w, c.height = h;
  c.pixels.assign(std::size_t{w} * h, 0);
  return c;
}

// The whole-dot boxes that fitting measures must be the boxes of the bitmaps
// that are drawn; otherwise centring and fitting drift.
TEST(TextDrawing, MeasuredGlyphBoxesAreTheRasterisedBitmapBoxes) {
  // The lease stays in a named local for the whole test because face is a reference obtained
  // through it.
  const auto lease = bold_font().face();
  FontFace& face = *lease;
  const char32_t chars[] = {U'0', U'1', U'4', U'7', U'A', U'W', U'.', U':', U'-', 0x416, 0x449};
  int compared = 0;
  // The fractional step visits sizes that are not whole numbers: 206 sizes from 8 to just under
  // 700, times 11 characters, gives 2266 comparisons.
  for (float size = 8.0f; size < 700.0f; size += 3.37f) {
    ASSERT_TRUE(face.set_size(size));
    for (char32_t c : chars) {
      const std::uint32_t g = face.glyph_index(c);
      const GlyphMetrics m = face.metrics(g);
      const GlyphBitmap b = face.rasterise(g);
      ASSERT_EQ(m.width, b.metrics.width) << size << " " << static_cast<int>(c);
      ASSERT_EQ(m.height, b.metrics.height);
      ASSERT_EQ(m.xmin, b.metrics.xmin);
      ASSERT_EQ(m.ymin, b.metrics.ymin);
      // Exact float equality is intended: both calls must report the same advance, not merely a
      // close one.
      ASSERT_EQ(m.advance, b.metrics.advance);
      ASSERT_EQ(b.coverage.size(), static_cast<std::size_t>(m.width * m.height));
      ++compared;
    }
  }
  // Guards against a loop that passes because it hardly ran; the expected total of 2266 clears
  // this limit.
  EXPECT_GT(compared, 2000);
}

TEST(TextDrawing, AdvancesAreFractionalAndProportionalToTheSize) {
  const auto lease = regular_font().face();
  FontFace& face = *lease;
  const std::uint32_t g = face.glyph_index(U'1');
  ASSERT_TRUE(face.set_size(100.0f));
  const float a100 = face.metrics(g).advance;
  ASSERT_TRUE(face.set_size(150.5f));
  const float a150 = face.metrics(g).advance;
  EXPECT_NE(a100, std::floor(a100));  // unhinted: not rounded to whole dots
  // The ratio of the sizes is 150.5 / 100 = 1.505. An advance rounded to whole dots would
  // generally miss this by more than 0.001.
  EXPECT_NEAR(a150 / a100, 1.505f, 0.001f);
}

TEST(TextDrawing, CoverageOf128OrMoreIsBlackAndDotsAreNeverCleared) {
  LabelImage canvas = blank(4, 1);
  canvas.pixels[3] = 1;  // drawn earlier
  GlyphBitmap g;
  g.metrics.width = 4, g.metrics.height = 1;
  // The values straddle the threshold: 127 stays white and 128 turns black. The last dot has
  // coverage 0 over a dot that is already black, so it shows that stamping adds ink and does not
  // overwrite.
  g.coverage = {127, 128, 255, 0};
  stamp_glyph(canvas, g, 0, 0);
  EXPECT_EQ(canvas.pixels, (std::vector<std::uint8_t>{0, 1, 1, 1}));
}

TEST(TextDrawing, GlyphPastTheCanvasEdgeLosesOnlyTheOutsideDots) {
  GlyphBitmap g;
  g.metrics.width = 3, g.metrics.height = 3;
  g.coverage.assign(9, 255);
  // The position is that of the glyph's top left dot, and the glyph is a solid 3 x 3 block. At
  // (-2, -2) just its bottom right dot reaches the canvas, at (0, 0). At (-1, 0) it spans columns
  // -1 to 1 and rows 0 to 2, which covers the whole canvas. The last three cases miss the canvas
  // entirely, one of them by a large negative offset.
  struct Case {
    std::int64_t gx, gy;
    std::vector<std::uint8_t> dots;  // 2 x 2 canvas
  } cases[] = {
      {-2, -2, {1, 0, 0, 0}}, {1, 1, {0, 0, 0, 1}}, {-1, 0, {1, 1, 1, 1}},
      {2, 0, {0, 0, 0, 0}},   {0, -3, {0, 0, 0, 0}}, {-1000000, 7, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    LabelImage canvas = blank(2, 2);
    stamp_glyph(canvas, g, c.gx, c.gy);
    EXPECT_EQ(canvas.pixels, c.dots) << c.gx << "," << c.gy;
  }
}

TEST(TextDrawing, LineWithoutInkDrawsNothingAndReportsTheBoxCentre) {
  for (const char* text : {"", " ", "   "}) {
    LabelImage canvas = blank(101, 60);
    const LineExtent e = draw_text_line(canvas, bold_font(), text, 40.0f, 10.0f, 31.0f);
    // With no ink the extent collapses to a point: left is 101 / 2 = 50.5, width is 0 and bottom
    // is 10 + 31 / 2 = 25.5. Spaces have an advance but no ink, so they give the same result as an
    // empty text.
    EXPECT_EQ(e, (LineExtent{50.5f, 0.0f, 25.5f})) << '"' << text << '"';
    EXPECT_FALSE(ink_bounds(canvas).any);
    EXPECT_EQ(measure_text(bold_font(), text, 40.0f), InkBox{});
  }
}

TEST(TextDrawing, InkIsCentredOnTheWholeCanvasWidthAndInTheBox) {
  for (const auto* font : {&bold_font(), &regular_font()}) {
    for (const char* text : {"1234", "7", "А-17", "W.1"}) {
      for (float size : {23.4f, 77.0f, 149.62f}) {
        LabelImage canvas = blank(420, 300);
        const float top = 20.0f, height = 250.0f;
        const LineExtent e = draw_text_line(canvas, *font, text, size, top, height);
        const InkBox ink = measure_text(*font, text, size);
        EXPECT_FLOAT_EQ(e.left, (420.0f - ink.width) * 0.5f);
        EXPECT_FLOAT_EQ(e.width, ink.width);
        // Rows count downward, so bottom is the box centre plus half the ink height. For ink 50
        // high: 20 + (250 + 50) / 2 = 170, which leaves 100 dots free above the ink and 100 below.
        EXPECT_NEAR(e.bottom, top + (height + ink.height) * 0.5f, 1e-3);
        // Each glyph moves to its nearest whole dot: the drawn ink stays
        // within half a dot of the measured box, rounded outward.
        const auto b = ink_bounds(canvas);
        ASSERT_TRUE(b.any);
        EXPECT_GE(static_cast<float>(b.left), std::floor(e.left - 0.5f)) << text << " " << size;
        // The right and bottom of ink_bounds are the last inked dots, hence the + 1 to get the
        // edge behind them.
        EXPECT_LE(static_cast<float>(b.right + 1), std::ceil(e.left + e.width + 0.5f));
        EXPECT_GE(static_cast<float>(b.top), std::floor(e.bottom - ink.height - 0.5f));
        EXPECT_LE(static_cast<float>(b.bottom + 1), std::ceil(e.bottom + 0.5f));
        // And it fills the box up to the anti-aliased edge (a dot or two).
        EXPECT_LE(std::abs(static_cast<float>(b.left) - e.left), 2.0f);
        EXPECT_LE(std::abs(static_cast<float>(b.right + 1) - (e.left + e.width)), 2.0f);
      }
    }
  }
}

TEST(TextDrawing, ClippingAtTheSidesLosesOnlyWhatIsOutside) {
  // Widening the canvas by 2k shifts the centred line by exactly k dots.
  const std::uint32_t k = 40;
  // The shift is (200 - 120) / 2 = 40. As it is a whole number, glyphs round to the same dots on
  // both canvases and can be compared dot for dot.
  LabelImage narrow = blank(120, 60), wide = blank(120 + 2 * k, 60);
  draw_text_line(narrow, bold_font(), "0123456789", 30.0f, 5.0f, 50.0f);
  draw_text_line(wide, bold_font(), "0123456789", 30.0f, 5.0f, 50.0f);
  ASSERT_TRUE(ink_bounds(narrow).any);
  // Ink in the first and the last column shows that the line really runs up to both edges; without
  // that the comparison below would prove nothing about clipping.
  EXPECT_EQ(ink_bounds(narrow).left, 0);
  EXPECT_EQ(ink_bounds(narrow).right, 119);
  for (std::uint32_t y = 0; y < 60; ++y)
    for (std::uint32_t x = 0; x < 120; ++x)
      ASSERT_EQ(narrow.pixels[y * 120 + x], wide.pixels[y * wide.width + x + k]) << x << "," << y;
}

TEST(TextDrawing, MissingCharactersDrawTheFontsMissingGlyph) {
  const auto lease = bold_font().face();
  FontFace& face = *lease;
  EXPECT_EQ(face.glyph_index(0x1F600), 0u);
  // The test still holds its lease on the bold face here, so measure_text has to work while that
  // lease is out.
  const InkBox missing = measure_text(bold_font(), "\U0001F600", 50.0f);
  EXPECT_EQ(missing, measure_text(bold_font(), "\uE000", 50.0f));  // also glyph 0
  EXPECT_GT(missing.width, 0.0f);                                   // a visible box
}

TEST(TextDrawing, MeasureMergesBoxesAtFractionalPenPositions) {
  const float size = 61.3f;
  const auto lease = bold_font().face();
  FontFace& face = *lease;
  ASSERT_TRUE(face.set_size(size));
  const GlyphMetrics one = face.metrics(face.glyph_index(U'1'));
  const GlyphMetrics dot = face.metrics(face.glyph_index(U'.'));
  const InkBox box = measure_text(bold_font(), "1 .", size);
  // Sets the size again so that the space's advance is read at 61.3 whatever measure_text did with
  // the face.
  ASSERT_TRUE(face.set_size(size));
  const float space = face.metrics(face.glyph_index(U' ')).advance;
  // The pen moves by the unrounded advances of the one and the space; the dot's own whole-number
  // offset is added after that. Rounding the pen at each step would shift this edge.
  const float dot_left = one.advance + space + static_cast<float>(dot.xmin);
  EXPECT_FLOAT_EQ(box.left, static_cast<float>(one.xmin));
  EXPECT_FLOAT_EQ(box.width, dot_left + static_cast<float>(dot.width) - box.left);
  // Glyph boxes are measured upward from the baseline, so a glyph's top is ymin + height. The
  // merged box runs from the lowest ymin to the highest top, and the space, having no ink, adds
  // nothing to it.
  EXPECT_FLOAT_EQ(box.top, static_cast<float>(std::max(one.ymin + one.height, dot.ymin + dot.height)));
  EXPECT_FLOAT_EQ(box.height, box.top - static_cast<float>(std::min(one.ymin, dot.ymin)));
}

}  // namespace
}  // namespace morvane::label
