/*
 * Checks the rounding behind the percentage figure, on ties and on values beside them.
 */
#include "report_percentage.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(Rounding, HalfGoesToTheEvenNeighbour) {
  // 2.5 going down while 3.5 goes up tells this rule from always rounding a half up.
  const struct {
    double value;
    long long rounded;
  } cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {12.5, 12}, {-2.5, -2}, {0.49, 0}, {0.51, 1}, {45.0, 45},
  };
  for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
}

}  // namespace
}  // namespace kiv
