/*
 * Checks the way from label dots to a PNG file and on to the Base64 text that label_preview
 * answers. An image goes through encode_png, is read back by the separate decode_png, and its
 * samples are compared with the dots it came from. For the preview the expected image comes from
 * render_label with matching arguments, so these tests cover the preview's checks, trimming, date
 * and encoding rather than the drawing. Tests that render keep a TestWorld alive meanwhile.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <ctime>

#include "label/label_preview.h"
#include "label/png_encode.h"
#include "label/png_reader.h"
#include "label/render_label.h"
#include "platform/clock.h"
#include "support/test_world.h"

namespace morvane {
namespace {

using morvane::testing::base64_decode;
using morvane::testing::decode_png;
using morvane::testing::DecodedPng;

// Checks everything the file format fixes and returns the decoded file.
DecodedPng check_structure(const std::string& file, const LabelImage& image) {
  const DecodedPng png = decode_png(file);
  // EXPECT rather than ASSERT throughout: a fatal assertion needs a function returning void, and
  // this one hands back the decoded file.
  EXPECT_EQ(png.error, "");
  std::vector<std::string> types;
  for (const auto& c : png.chunks) {
    types.push_back(c.type);
    EXPECT_TRUE(c.crc_ok) << c.type;
  }
  // The list must match in order and number, so image data split over two IDAT chunks would fail
  // as well.
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ(png.width, image.width);
  EXPECT_EQ(png.height, image.height);
  EXPECT_EQ(png.compression, 0);
  EXPECT_EQ(png.filter_method, 0);
  EXPECT_EQ(png.interlace, 0);
  // Sub stores each byte as its difference from the left neighbour modulo 256: black after white
  // is 0 - 255, stored as 1.
  EXPECT_EQ(png.filters, std::vector<std::uint8_t>(image.height, 1)) << "Sub on every row";
  // zlib header: deflate with a 32 KiB window, level bits "fastest".
  EXPECT_EQ(static_cast<unsigned char>(png.zlib_stream[0]), 0x78);
  // The top two bits of the second header byte carry the level: 0x01 gives 0, while the default
  // level's 0x9C would give 2.
  EXPECT_EQ(static_cast<unsigned char>(png.zlib_stream[1]) >> 6, 0);
  return png;
}

// A set dot is ink and must decode to black, 0; a clear one to white, 255. The sizes are compared
// first so that the index stays valid in both.
void expect_samples(const DecodedPng& png, const LabelImage& image) {
  ASSERT_EQ(png.samples.size(), image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    ASSERT_EQ(png.samples[i], image.pixels[i] ? 0 : 255) << i;
}

TEST(LabelPng, SmallImagesDecodeToTheirDots) {
  // The single dots, the odd widths and the one-row image cover rows shorter than eight dots; 19
  // dots make two groups of eight and a tail of three.
  const LabelImage images[] = {
      {{1}, 1, 1},
      {{0}, 1, 1},
      {{1, 0, 1, 0, 1, 0}, 3, 2},
      {{0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 0, 1}, 5, 3},
      {std::vector<std::uint8_t>(7 * 1, 1), 7, 1},
      // Wider than a machine word, so rows are filtered eight dots at a time
      // with a tail: every neighbour pair 0-0, 0-1, 1-0 and 1-1 occurs.
      {{1, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1,
        0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 0, 1, 0},
       19, 2},
  };
  for (const LabelImage& img : images) {
    const DecodedPng png = check_structure(label::encode_png(img), img);
    expect_samples(png, img);
  }
}

TEST(LabelPng, RenderedLabelsDecodeToTheirDots) {
  morvane::testing::TestWorld world;
  for (bool vertical : {false, true}) {
    auto img = render_label("1234", 58, 40, vertical, true, std::string("05.03.2026 09:07"));
    ASSERT_TRUE(img);
    const DecodedPng png = check_structure(label::encode_png(*img), *img);
    expect_samples(png, *img);
  }
}

// The preview's checks, before anything is rendered.
TEST(LabelPreview, RefusesBadSizesBeforeLookingAtTheCell) {
  morvane::testing::TestWorld world;
  const double inf = std::numeric_limits<double>::infinity();
  // 65 characters are one too many for a cell. Getting the size message for it shows that the size
  // is checked first.
  const std::string long_cell(65, '1');
  struct Case {
    double w, h;
  } bad[] = {{200.01, 30}, {40, 300.01}, {0, 30}, {40, 0}, {-5, 30},
             {std::nan(""), 30}, {40, inf}, {-inf, 30}};
  for (const Case& c : bad) {
    auto r = label_preview(long_cell, c.w, c.h, false, false, false);
    ASSERT_FALSE(r) << c.w << " x " << c.h;
    EXPECT_EQ(r.error(), "Проверьте размер этикетки");
  }
  // The limits themselves are allowed: 200 x 300 passes, while 200.01 and 300.01 above do not.
  auto edge = label_preview("1234", 200, 300, false, false, false);
  ASSERT_TRUE(edge) << edge.error();
}

TEST(LabelPreview, CellOfAtMost64CharactersCountedAsCharacters) {
  morvane::testing::TestWorld world;
  std::string cyrillic;
  for (int i = 0; i < 64; ++i) cyrillic += "Я";  // 128 bytes
  EXPECT_TRUE(label_preview(cyrillic, 40, 30, false, false, false));
  auto too_long = label_preview(cyrillic + "Я", 40, 30, false, false, false);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), "Номер ячейки слишком длинный");
  // Spaces at the ends count: 62 digits and two spaces pass, one more fails.
  const std::string digits(62, '7');
  EXPECT_TRUE(label_preview(" " + digits + " ", 40, 30, false, false, false));
  // Trimmed, this would be 63 digits and short enough. It fails because the count of 65 is taken
  // before trimming.
  EXPECT_FALSE(label_preview(" " + digits + "7 ", 40, 30, false, false, false));
}

TEST(LabelPreview, AnswersTheRenderedLabelAsStandardBase64Png) {
  morvane::testing::TestWorld world;
  struct Case {
    const char* cell;
    const char* drawn;  // what render_label is given for the same label
  } cases[] = {{"1234", "1234"}, {" 1234 ", "1234"}, {"", "?"}, {"   ", "?"}, {"\x01", "\x01"}};
  // The control character is not white space, so it reaches the renderer unchanged and is not
  // replaced by the question mark.
  for (const Case& c : cases) {
    auto text = label_preview(c.cell, 40, 30, true, true, false);
    ASSERT_TRUE(text) << text.error();
    // Rules out line breaks, the URL-safe characters "-" and "_", and a "data:" prefix.
    EXPECT_EQ(text->find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    bool ok = false;
    const std::string file = base64_decode(*text, ok);
    ASSERT_TRUE(ok);
    auto img = render_label(c.drawn, 40, 30, true, true, std::nullopt);
    ASSERT_TRUE(img);
    const DecodedPng png = check_structure(file, *img);
    expect_samples(png, *img);
  }
}

TEST(LabelPreview, DateLineShowsTheLocalTimeOfTheCall) {
  morvane::testing::TestWorld world;
  const auto fixed = std::chrono::system_clock::from_time_t(1772701620);  // 2026-03-05
  platform::set_clock_override({nullptr, [fixed] { return fixed; }});
  // The expected text goes through the same local-time conversion, so the test does not depend on
  // the machine's time zone.
  const std::string date = platform::local_time_text("%d.%m.%Y %H:%M", fixed);
  EXPECT_EQ(date.size(), 16u);
  auto with = label_preview("1234", 40, 30, false, false, true);
  auto without = label_preview("1234", 40, 30, false, false, false);
  // Reset before the assertions: a failing ASSERT leaves the test at once and would otherwise keep
  // the clock fixed for the tests after it.
  platform::set_clock_override({});
  ASSERT_TRUE(with);
  ASSERT_TRUE(without);
  bool ok = false;
  const DecodedPng png_with = decode_png(base64_decode(*with, ok));
  auto expected_with = render_label("1234", 40, 30, false, false, date);
  auto expected_without = render_label("1234", 40, 30, false, false, std::nullopt);
  expect_samples(png_with, *expected_with);
  expect_samples(decode_png(base64_decode(*without, ok)), *expected_without);
  // If no date were drawn, the two images would be equal and the comparisons above would prove
  // nothing about it.
  EXPECT_NE(*expected_with, *expected_without);
}

// With no font the preview answers the font's error text unchanged.
TEST(LabelPreviewDeathTest, FontErrorIsTheAnswer) {
  // The threadsafe style starts the test program anew for the child, so the world without a font
  // does not inherit state from tests that ran before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only the exit code comes back from the child: 0 when the preview failed with exactly this
  // message, 1 for success or any other text.
  EXPECT_EXIT(
      {
        morvane::testing::TestWorld world(false);
        auto r = label_preview("1234", 40, 30, false, false, false);
        std::exit(!r && r.error() == "Не найден шрифт Arial для этикетки" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morvane
