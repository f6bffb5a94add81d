#include "numbers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {
namespace {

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

// Through every carry up to 100,000, where the figure gains its sixth digit: writing each change
// over the figure before gives the new figure.
TEST(RunningCount, WritingEachChangeOverTheFigureGivesFormatNumberOfTheCount) {
  RunningCount count;
  std::string shown = "0";  // what the screen held before the first figure
  for (long long n = 1; n <= 100000; ++n) {
    const RunningCount::Change change = count.increment();
    if (shown.size() < change.from + change.text.size()) shown.resize(change.from + change.text.size(), '?');
    shown.replace(change.from, change.text.size(), change.text);
    ASSERT_EQ(count.text(), formatNumber(n));
    ASSERT_EQ(shown, count.text()) << n;
    // Only the digits that changed: the last one and one more for each carry.
    std::size_t carries = 0;
    for (long long m = n; m % 10 == 0; m /= 10) ++carries;
    const bool longer = count.text().size() > formatNumber(n - 1).size();
    if (n > 1 && !longer) {
      ASSERT_EQ(change.text.size(), carries + 1) << n;
    }
  }
}

// A row of cells as the figure's writes leave it, and where the cursor stands after the last.
struct Painted {
  std::string cells = "0???????";  // what the screen held before the first figure
  std::size_t cursor = 0;
  void write(std::size_t from, std::string_view text) {
    cells.replace(from, text.size(), text);
    cursor = from + text.size();
  }
};

// Adding a block of lines at once leaves the same cells and the same cursor as adding them one
// by one: across carries, across a new digit, for the first block and for blocks of one line.
TEST(RunningCount, AddingABlockPaintsWhatIncrementsOfEachLinePaint) {
  const std::vector<long long> blocks[] = {
      {1},   {5},        {9, 1},   {8, 3},   {1, 1, 1}, {10},       {95, 10},   {99, 1, 1},
      {100}, {649, 651}, {999, 2}, {50, 40}, {41, 10},  {12, 0, 3}, {99999, 1}, {3, 99996, 2},
  };
  for (const auto& sizes : blocks) {
    RunningCount one;
    RunningCount many;
    Painted byLine;
    Painted byBlock;
    std::string label;
    for (long long size : sizes) {
      label += std::to_string(size) + " ";
      for (long long i = 0; i < size; ++i) {
        const RunningCount::Change change = one.increment();
        byLine.write(change.from, change.text);
      }
      const RunningCount::Changes change = many.add(size);
      if (size == 0) {
        EXPECT_TRUE(change.text.empty()) << label;
        continue;
      }
      byBlock.write(change.from, change.text);
      byBlock.cursor = change.cursor;
      ASSERT_EQ(many.text(), one.text()) << label;
      ASSERT_EQ(byBlock.cells, byLine.cells) << label;
      ASSERT_EQ(byBlock.cursor, byLine.cursor) << label;
    }
  }
}

TEST(Rounding, HalfGoesToTheEvenNeighbour) {
  const struct {
    double value;
    long long rounded;
  } cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {12.5, 12}, {-2.5, -2}, {0.49, 0}, {0.51, 1}, {45.0, 45},
  };
  for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
}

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
  EXPECT_THROW(roundedShare(1, 0, 100), std::invalid_argument);
}

}  // namespace
}  // namespace kiv
