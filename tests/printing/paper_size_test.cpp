// Paper size numbers of the driver record and the 1 mm rule's message.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "printing/paper_size.h"

namespace morvane {
namespace {

// Runs tables of values through two number conversions, then checks on which side of the 1 mm
// limit a page size falls and how the message words the difference.
TEST(PaperSize, TenthsRoundHalfAwayFromZeroWithinSixteenBits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 58.25 mm is 582.5 tenths and goes up to 583; -0.05 mm is -0.5 and goes down to -1. Values
  // beyond 16 bits stop at 32767 or -32768, and NaN becomes 0.
  const std::vector<std::pair<double, int>> cases = {
      {40, 400},     {58.25, 583},  {58.24, 582},   {-0.05, -1},  {0.04, 0},
      {3276.7, 32767}, {1e9, 32767}, {-1e9, -32768}, {nan, 0},    {INFINITY, 32767}};
  for (const auto& [mm, tenths] : cases) EXPECT_EQ(paper_tenths(mm), tenths) << mm;
}

TEST(PaperSize, ShortestDecimalHasNoExponentAndNoNeedlessPoint) {
  const std::vector<std::pair<double, std::string>> cases = {
      {58, "58"}, {58.5, "58.5"}, {0.1, "0.1"}, {1e-5, "0.00001"}, {200, "200"}, {58.25, "58.25"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(shortest_decimal(v), text);
}

TEST(PaperSize, OneMillimetreRule) {
  EXPECT_FALSE(page_mismatch(58, 40, 59.0, 39.0));  // exactly 1.0 passes
  EXPECT_FALSE(page_mismatch(58, 40, 58.9, 40));
  EXPECT_EQ(page_mismatch(58, 40, 59.1, 40).value(),
            "Драйвер принтера не применил размер 58×40 мм (фактически 59.1×40.0 мм). "
            "Установите официальный драйвер принтера и повторите печать.");
  // The height is off by 1.05 mm, which is over the limit, though the message shows 41.0 because
  // the actual size is written with one decimal.
  const std::string text = page_mismatch(58.5, 40, 58.5, 41.05).value();
  EXPECT_NE(text.find("размер 58.5×40 мм (фактически 58.5×41.0 мм)"), std::string::npos) << text;
}

}  // namespace
}  // namespace morvane
