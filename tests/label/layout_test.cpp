/*
 * Checks how a label's height is shared out between main text, underline and date, which type size
 * fits each band, and where the ink lands. The band numbers are pinned by hand first; later tests
 * take label_bands and fit_text_size as given and derive the expected ink from them. Some tests
 * redraw one line with draw_text_line on a blanked copy and compare dots, which works only while
 * size, box top and box height repeat what the layout uses. Ink bounds name the last inked row and
 * column, while a Bar's x1 lies one past it.
 */
#include "label/layout_label.h"

#include <gtest/gtest.h>

#include <cmath>

#include "label/draw_text_line.h"
#include "label/label_fixture.h"
#include "label/measure_text.h"

namespace morvane::label {
namespace {

using morvane::testing::bold_font;
using morvane::testing::ink_bounds;
using morvane::testing::InkBounds;
using morvane::testing::regular_font;

// 320 x 240 without options leaves 240 - 2 x 19 = 202 rows for the text. With both options the
// date takes 38.38 and the underline 14, which leaves 149.62. At 80 x 40 the rest would be 28 - 18
// - 5 = 5, so the main box is held at 12; at 1 x 1 it is still 12 although the usable sizes are
// negative.
TEST(LabelLayout, BandsOfTheKnownLabelSizes) {
  struct Case {
    std::uint32_t w, h;
    bool underline, date;
    std::int64_t m;
    float b, d, l, uh, c;
  } cases[] = {
      {320, 240, false, false, 19, 202, 282, 0, 0, 202},
      {320, 240, true, true, 19, 202, 282, 38.38f, 14, 149.62f},
      {240, 320, false, false, 14, 292, 212, 0, 0, 292},
      {464, 320, true, true, 27, 266, 410, 42, 14, 210},
      {80, 40, true, true, 6, 28, 68, 18, 5, 12},   // main box held at its minimum
      {50, 300, false, true, 6, 288, 38, 42, 0, 246},
      {1, 1, true, false, 6, -11, -11, 0, 5, 12},
  };
  for (const Case& c : cases) {
    const LabelBands b = label_bands(c.w, c.h, c.underline, c.date);
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(b.margin, c.m);
    EXPECT_FLOAT_EQ(b.usable_height, c.b);
    EXPECT_FLOAT_EQ(b.usable_width, c.d);
    EXPECT_FLOAT_EQ(b.date, c.l);
    EXPECT_FLOAT_EQ(b.underline, c.uh);
    EXPECT_FLOAT_EQ(b.main, c.c);
  }
  // The margin is 0.06 x W truncated, never below 6.
  for (auto [w, m] : {std::pair<std::uint32_t, std::int64_t>{100, 6}, {117, 7}, {133, 7},
                      {1598, 95}, {99, 6}, {0, 6}})
    EXPECT_EQ(label_bands(w, 100, false, false).margin, m) << w;
}

TEST(LabelLayout, FittingTakesTheLargestSizeInWholeStepsThatFits) {
  for (const auto* font : {&bold_font(), &regular_font()}) {
    for (const char* text : {"1234", "А-17-3", "88888888888"}) {
      const float start = 149.62f, max_w = 282, max_h = 149.62f;
      const float s = fit_text_size(*font, text, start, max_w, max_h);
      const InkBox ink = measure_text(*font, text, s);
      EXPECT_LE(ink.width, max_w);
      EXPECT_LE(ink.height, max_h);
      // Holds only while the text fits above the floor size: a result of 8 would make the
      // difference 141.62, which is not whole.
      EXPECT_FLOAT_EQ(start - s, std::round(start - s)) << "sizes step by whole dots";
      // At s == start there is no larger size to try. Otherwise one dot more must break a limit,
      // which shows that s is the largest fit and not just a fit.
      if (s < start) {
        const InkBox bigger = measure_text(*font, text, s + 1.0f);
        EXPECT_TRUE(bigger.width > max_w || bigger.height > max_h) << text;
      }
    }
  }
}

// The plain search, one size at a time: the fitting may skip sizes that
// cannot fit, but must settle on exactly this size.
float fit_step_by_step(const LabelFont& font, std::string_view text, float start, float max_w,
                       float max_h) {
  // The loop stops short of 8, so 8 is returned unmeasured, whether it fits or not. From 8.5 only
  // 8.5 is measured, as the next step would be 7.5; a start of 6 skips the loop and still gives 8.
  for (float s = start; s > 8.0f; s -= 1.0f) {
    const InkBox ink = measure_text(font, text, s);
    if (ink.width <= max_w && ink.height <= max_h) return s;
  }
  return 8.0f;
}

TEST(LabelLayout, FittingSettlesOnTheSizeOfTheStepByStepSearch) {
  const std::string texts[] = {"1234", "1", "Щ", "W-1", std::string(64, '8'), "05.03.2026 09:07",
                               "0123456789АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ-/.abcdefghijklmnopq",
                               "iiiiiiiiiiiiiiiiii", "...", "|"};
  // Start size, then the width and height limits. The box 27.6336, 282, 30.704 is the date line of
  // a 320 x 240 label: 0.72 and 0.8 times its band of 38.38.
  struct Box {
    float start, w, h;
  } boxes[] = {{2152.62f, 1408, 2152.62f}, {2398, 1408, 2398}, {292, 212, 292},
               {149.62f, 282, 149.62f},    {27.6336f, 282, 30.704f}, {30.24f, 1408, 33.6f},
               {1500, 40, 1500},           {900, 1500, 60},   {12, 68, 12}};
  // The sizes are compared exactly, not within a tolerance. Taking whole dots off a float in this
  // range loses no bits, so a search that skips several sizes at once still reaches the same value
  // as one that takes single steps.
  for (const auto* font : {&bold_font(), &regular_font()})
    for (const std::string& text : texts)
      for (const Box& b : boxes)
        EXPECT_EQ(fit_text_size(*font, text, b.start, b.w, b.h),
                  fit_step_by_step(*font, text, b.start, b.w, b.h))
            << text << " from " << b.start << " into " << b.w << " x " << b.h;
}

// Eight is the answer for each way of missing: a text too wide at every size tried, a box with no
// room at all, and a start already below eight, where the result is larger than the start.
TEST(LabelLayout, TextThatNeverFitsIsDrawnAtEight) {
  EXPECT_EQ(fit_text_size(bold_font(), std::string(70, '8'), 202, 282, 202), 8.0f);
  EXPECT_EQ(fit_text_size(bold_font(), "1", 8.5f, 0, 0), 8.0f);
  EXPECT_EQ(fit_text_size(bold_font(), "1", 6.0f, 1000, 1000), 8.0f);  // start below 8
}

struct Options {
  bool underline;
  bool date;
};

// Main text ink between the margins, within its box; nothing in the margins.
TEST(LabelLayout, MarginsAndBandsStayBlankForAnyFont) {
  // The texts have to be short enough to fit at size 8 or above on the narrowest canvas. A longer
  // one is drawn at 8 anyway and its ink would run into the side margins.
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{320, 240}, {464, 320}, {240, 320},
                                                           {160, 400}, {1598, 480}};
  const Options options[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto* font : {&bold_font(), &regular_font()})
    for (const char* text : {"1234", "W", "1", "Щ-0-Й", "||||", "A1-B2-C3-D4-E5"})
      for (auto [w, h] : sizes)
        for (Options o : options) {
          const std::optional<std::string> date =
              o.date ? std::optional<std::string>("05.03.2026 09:07") : std::nullopt;
          const LabelImage img = layout_label_with(*font, text, w, h, o.underline, date);
          const LabelBands b = label_bands(w, h, o.underline, o.date);
          SCOPED_TRACE(::testing::Message() << text << " " << w << "x" << h << " u" << o.underline
                                            << " d" << o.date);
          ASSERT_EQ(img.pixels.size(), std::size_t{w} * h);
          const InkBounds all = ink_bounds(img);
          // A blank image has no bounds to compare, so the test stops here instead of checking
          // meaningless edges.
          ASSERT_TRUE(all.any);
          EXPECT_GE(all.left, b.margin);
          // The bound is the last inked column. For a width of 320 it may be at most 319 - 19 =
          // 300, which leaves columns 301 to 319 blank.
          EXPECT_LE(all.right, w - 1 - b.margin);
          EXPECT_GE(all.top, b.margin);
          EXPECT_LE(all.bottom, h - 1 - b.margin);
          // The main text's ink stays in its own box, above the lower bands.
          const auto main_end =
              static_cast<std::int64_t>(std::ceil(static_cast<float>(b.margin) + b.main));
          // With an underline or a date, the rows below main_end hold ink of their own, so they
          // can be blank only when both are off. For 320 x 240 main_end is 19 + 202 = 221.
          if (!o.underline && !o.date) {
            EXPECT_FALSE(ink_bounds(img, main_end, INT64_MAX).any);
          }
        }
}

TEST(LabelLayout, WithoutOptionsTheTextIsCentredBetweenTopAndBottomMargins) {
  for (const char* text : {"1234", "7", "Ж"}) {
    const LabelImage img = layout_label_with(bold_font(), text, 320, 240, false, std::nullopt);
    const InkBounds ink = ink_bounds(img);
    // Both count blank rows: above the first inked row, and below the last one up to row 239, the
    // bottom of the canvas.
    const std::int64_t above = ink.top, below = 239 - ink.bottom;
    EXPECT_LE(std::abs(above - below), 2) << text;
    const std::int64_t left = ink.left, right = 319 - ink.right;
    EXPECT_LE(std::abs(left - right), 2) << text;
  }
}

// The rows that are black across the whole bar.
struct Bar {
  // first stays -1 when no bar is found, so callers check it before they use the other fields. x1
  // is exclusive.
  std::int64_t first = -1, rows = 0, x0 = 0, x1 = 0;
};
// A row is solid when its ink has no gap. Ink at columns 5, 6 and 7 gives x0 = 5, x1 = 8 and count
// = 3, a match; ink at 5 and 7 gives the same ends but count = 2. A lone dot is solid too, so
// from_row should lie below any glyph row that could pass for a bar.
Bar find_bar(const LabelImage& img, std::int64_t from_row) {
  Bar bar;
  const auto w = static_cast<std::int64_t>(img.width);
  for (std::int64_t y = from_row; y < static_cast<std::int64_t>(img.height); ++y) {
    std::int64_t x0 = -1, x1 = -1, count = 0;
    for (std::int64_t x = 0; x < w; ++x)
      if (img.pixels[static_cast<std::size_t>(y * w + x)]) {
        if (x0 < 0) x0 = x;
        x1 = x + 1, ++count;
      }
    const bool solid = count > 0 && count == x1 - x0;
    // The first solid row fixes the ends. Rows below it count only with the same ends, and the
    // first row that differs finishes the search.
    if (solid && bar.first < 0) bar = {y, 1, x0, x1};
    else if (solid && bar.first >= 0 && x0 == bar.x0 && x1 == bar.x1) ++bar.rows;
    else if (bar.first >= 0) break;
  }
  return bar;
}

TEST(LabelLayout, UnderlineSpansTheMainInkBelowItWithinTheSideMargins) {
  struct Case {
    std::uint32_t w, h;
    const char* text;
    std::int64_t rows;
  } cases[] = {
      {320, 240, "1234", 2}, {464, 320, "1234", 3}, {320, 40, "12", 1}, {480, 600, "5", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " " << c.text);
    const LabelImage img = layout_label_with(bold_font(), c.text, c.w, c.h, true, std::nullopt);
    const LabelBands b = label_bands(c.w, c.h, true, false);
    // Redraw the main text alone to learn where its ink landed.
    LabelImage text_only = img;
    // The copy is made for its dimensions; its dots are cleared so that only the redrawn text
    // remains.
    std::fill(text_only.pixels.begin(), text_only.pixels.end(), 0);
    // Start size and height limit are both the main band, as in the layout. Other arguments would
    // give a different size and the final comparison would fail.
    const float s = fit_text_size(bold_font(), c.text, b.main, b.usable_width, b.main);
    const LineExtent e = draw_text_line(text_only, bold_font(), c.text, s,
                                        static_cast<float>(b.margin), b.main);
    const InkBounds text_ink = ink_bounds(text_only);
    // Starting below the last text row keeps a solid row within a glyph from being taken for the
    // bar.
    const Bar bar = find_bar(img, text_ink.bottom + 1);
    ASSERT_GE(bar.first, 0);
    EXPECT_EQ(bar.rows, c.rows);
    // The bar starts 0.35 of its band below the text's extent, rounded to the nearest row: 4.9
    // rows for a band of 14.
    EXPECT_EQ(bar.first, std::lround(e.bottom + 0.35f * b.underline));
    // The ends round outwards so that the bar covers partly inked columns, and are then held at
    // the margins. For a width of 320 the exclusive right end is at most 301.
    EXPECT_EQ(bar.x0, std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(e.left)), b.margin));
    EXPECT_EQ(bar.x1, std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(e.left + e.width)),
                                             c.w - b.margin));
    // Nothing else was drawn: the image is the text plus the bar.
    for (std::int64_t y = bar.first; y < bar.first + bar.rows; ++y)
      for (std::int64_t x = bar.x0; x < bar.x1; ++x)
        text_only.pixels[static_cast<std::size_t>(y * c.w + x)] = 1;
    EXPECT_EQ(img, text_only);
  }
}

TEST(LabelLayout, UnderlineOfATooLongTextIsHeldInsideTheSideMargins) {
  const LabelImage img = layout_label_with(bold_font(), std::string(64, '8'), 320, 240, true,
                                           std::nullopt);
  // The search may start at row 0 because the gaps between the digits keep the text rows from
  // being solid.
  const Bar bar = find_bar(img, 0);
  ASSERT_GE(bar.first, 0);
  EXPECT_EQ(bar.x0, 19);
  EXPECT_EQ(bar.x1, 320 - 19);
}

TEST(LabelLayout, UnderlineNeverLeavesTheCanvas) {
  // 10 x 2 mm: the bands run past the bottom edge; the bar's first row is
  // held at the last row.
  const LabelImage img = layout_label_with(bold_font(), "12", 80, 16, true, std::nullopt);
  // The margin is 6 and the main box is held at 12, so it alone spans 6 to 18, beyond the last
  // row, 15.
  ASSERT_EQ(img.pixels.size(), 80u * 16);
  const Bar bar = find_bar(img, 15);
  EXPECT_EQ(bar.first, 15);
  EXPECT_EQ(bar.rows, 1);
}

TEST(LabelLayout, DateLineSitsInItsBandAndFitsTheUsableWidth) {
  const std::string date = "05.03.2026 09:07";
  const LabelImage img = layout_label_with(bold_font(), "1234", 320, 240, true, date);
  const LabelBands b = label_bands(320, 240, true, true);
  const float date_top = static_cast<float>(b.margin) + b.main + b.underline;  // 182.62
  EXPECT_NEAR(date_top, 182.62f, 1e-3);
  // The band starts inside row 182, which it shares with the band above. Rounding up to 183 looks
  // only at rows that belong wholly to the date.
  const InkBounds date_ink = ink_bounds(img, static_cast<std::int64_t>(std::ceil(date_top)), 240);
  ASSERT_TRUE(date_ink.any);
  EXPECT_LE(date_ink.bottom, 240 - 19 - 1);
  EXPECT_LE(date_ink.right - date_ink.left + 1, 282);
  // Its size is the fitted one, starting at 0.72 x l, height limited to 0.8 x l.
  const float e = fit_text_size(bold_font(), date, 0.72f * b.date, b.usable_width, 0.8f * b.date);
  EXPECT_LE(measure_text(bold_font(), date, e).height, 0.8f * b.date);
  // Fitting only steps down from its start, 0.72 x 38.38 = 27.6336. The small allowance absorbs
  // float rounding.
  EXPECT_LE(e, 27.6336f + 1e-3f);
  // The date band holds the date line alone, drawn in its box, and its ink
  // lies inside that band.
  LabelImage date_only = img;
  std::fill(date_only.pixels.begin(), date_only.pixels.end(), 0);
  draw_text_line(date_only, bold_font(), date, e, date_top, b.date);
  const auto band_top = static_cast<std::int64_t>(std::ceil(date_top));
  EXPECT_FALSE(ink_bounds(date_only, 0, band_top).any);
  // From row 183 to the end each dot must match, so a bar or main text reaching down into the date
  // band would show up here.
  for (std::size_t i = static_cast<std::size_t>(band_top) * 320; i < img.pixels.size(); ++i)
    ASSERT_EQ(img.pixels[i], date_only.pixels[i]) << i;
}

TEST(LabelLayout, TinyLabelClipsTheLowerBandsAtTheBottomEdge) {
  // The bands need 12 + 5 + 18 = 35 rows from row 6 on and so end at 41, one past the canvas.
  // Drawing has to drop the excess and keep the image size.
  const LabelImage img = layout_label_with(bold_font(), "1234", 80, 40, true,
                                           std::string("05.03.2026 09:07"));
  EXPECT_EQ(img.width, 80u);
  EXPECT_EQ(img.height, 40u);
  EXPECT_TRUE(ink_bounds(img).any);
}

TEST(LabelLayout, TextTooLongForTheWidthIsCentredAndCutAtBothEdges) {
  const LabelImage img = layout_label_with(bold_font(), std::string(100, '0'), 320, 240, false,
                                           std::nullopt);
  // At the floor size of 8 a hundred digits are wider than the whole canvas. Unlike the underline,
  // the text is not held at the margins, so ink is expected within them.
  const InkBounds ink = ink_bounds(img);
  // Ink reaches both edges (up to the gap between two digits).
  EXPECT_LE(ink.left, 2);
  EXPECT_GE(ink.right, 317);
  EXPECT_LE(std::abs(ink.top - (239 - ink.bottom)), 2);  // still centred vertically
}

}  // namespace
}  // namespace morvane::label
