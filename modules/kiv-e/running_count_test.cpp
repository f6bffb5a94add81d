#include "running_count.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "numbers.h"

namespace kiv {
namespace {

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

}  // namespace
}  // namespace kiv
