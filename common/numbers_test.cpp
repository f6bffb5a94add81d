/*
 * Runs the number texts and the rounding rule through tables of cases; each failure prints its
 * input and the remaining rows still run.
 */
#include "numbers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {
namespace {

// 40000 guards the width: held in 16 bits it would wrap to -25536.
TEST(FormatNumber, BlankOrMinusDigitsAndTrailingBlank) {
  const struct {
    long long value;
    const char* text;
  } cases[] = {
      {0, " 0 "}, {5, " 5 "}, {7, " 7 "}, {120, " 120 "}, {32767, " 32767 "},
      {-1, "-1 "}, {-5, "-5 "}, {40000, " 40000 "}, {-32768, "-32768 "},
  };
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

// -999 shows that the sign is not counted as a digit, which would give "-,999". The smallest value
// has no positive counterpart in long long, so plain negation would overflow.
TEST(GroupedNumber, ThousandsSetOffByCommasToTheLargestCount) {
  const struct {
    long long value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {4120, "4,120"},
      {1234567, "1,234,567"},
      {-1000, "-1,000"},
      {-999, "-999"},
      {std::numeric_limits<long long>::max(), "9,223,372,036,854,775,807"},
      {std::numeric_limits<long long>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const auto& c : cases) EXPECT_EQ(groupedNumber(c.value), c.text) << c.value;
}

// Ties tell the rule from rounding half up: 3 of 200 is 1.5 and gives 2, 5 of 200 is 2.5 and also
// gives 2, 1 of 2 at scale 29 is 14.5 and gives 14.
TEST(Rounding, SharesAreExactInIntegers) {
  const struct {
    long long part, whole, scale, share;
  } cases[] = {
      {1, 8, 100, 12},  {3, 8, 100, 38},  {1, 3, 100, 33},  {2, 3, 100, 67}, {3, 3, 100, 100},
      {0, 5, 100, 0},   {1, 200, 100, 0}, {3, 200, 100, 2}, {5, 200, 100, 2}, {1, 2, 29, 14},
      {57, 57, 29, 29}, {1, 4, 29, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roundedShare(c.part, c.whole, c.scale), c.share) << c.part << "/" << c.whole << " x " << c.scale;
  }
  // A whole of zero must throw before the division, which is undefined for integers.
  EXPECT_THROW(roundedShare(1, 0, 100), std::invalid_argument);
}

}  // namespace
}  // namespace kiv
