// The routines of the product help file in-process: the bar (whose growth the screen file of a
// run never shows, since no key is awaited while it is drawn) and the thinning passes one by one.
#include "product_help.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fakes.h"
#include "scratch_directory.h"
#include "screen_kit.h"
#include "system_file_system.h"

namespace kiv {
namespace {

using testing::FakePlatform;
using testing::ScratchDirectory;

// The bar cells on row 13, columns 32-60, as far as they are drawn.
int barCells(const Screen& screen) {
  // Counting stops at the first cell that is not 0xB0, so a gap gives a smaller count. The limit
  // of 29 ends the scan at column 60, before the place of the scale's "100%".
  int cells = 0;
  while (cells < 29 && screen.at(13, 32 + cells).character == 0xB0) ++cells;
  return cells;
}

class BuildBarTest : public ::testing::Test {
 protected:
  // Stands before console, which is built on its display and keyboard: members are made in the
  // order of their declaration and destroyed in reverse.
  FakePlatform fake;
  TextConsole console{fake.display, fake.keyboard};
};

TEST(BuildBarShareTest, ShowsTheShareOfTwentyNineCellsAHalfToTheEvenNeighbour) {
  // 20 of 40 is 14.5 cells and goes down to 14, while 31 of 58 is 15.5 and goes up to 16; together
  // they tell half-to-even from rounding halves one way. In the last two cases done has passed the
  // total, which gives 29 before any share is worked out.
  const struct {
    long long done;
    long long total;
    int cells;
  } cases[] = {
      {20, 40, 14},  // 14.5
      {21, 40, 15},  // 15.225
      {40, 40, 29},
      {2, 4, 14},    // 14.5
      {31, 58, 16},  // 15.5
      {1, 29, 1},
      {1, 59, 0},    // 0.49: no cell
      {60, 40, 29},  // more done than counted: the bar stops at its end
      {1000000000000LL, 3, 29},
  };
  for (const auto& c : cases) {
    // A new screen for each case, since the bar is never erased: a shorter bar drawn after a
    // longer one would still count as the longer.
    FakePlatform local;
    TextConsole fresh(local.display, local.keyboard);
    showBuildProgress(fresh, c.done, c.total);
    EXPECT_EQ(barCells(fresh.screen()), c.cells) << c.done << " of " << c.total;
    // barCells never counts past 29, so a bar that ran too far shows only here: the cell right
    // after it must be blank, column 61 for a whole bar.
    EXPECT_EQ(fresh.screen().at(13, 32 + c.cells).character, ' ') << c.done << " of " << c.total;
    if (c.cells > 0) {
      EXPECT_EQ(fresh.screen().at(13, 32), styledCell(0xB0, colours::kValue)) << c.done << " of " << c.total;
    }
  }
}

TEST_F(BuildBarTest, NothingCountedDrawsNothing) {
  fake.display.keepEveryChange = true;
  // 0 of 0 and 1 of 0 must return on the total before done is compared with it, or they would draw
  // a whole bar. 0 of 5 does reach the drawing, with no cells, and must change nothing either.
  showBuildProgress(console, 0, 0);
  showBuildProgress(console, 1, 0);
  showBuildProgress(console, 0, 5);
  EXPECT_TRUE(fake.display.changes.empty());
  EXPECT_EQ(console.screen().at(13, 32).character, ' ');
}

TEST_F(BuildBarTest, ScaleThenSortingOnRowThirteen) {
  showBuildScale(console);
  std::string row;
  for (int column = 16; column <= 66; ++column)
    row.push_back(static_cast<char>(console.screen().at(13, column).character));
  EXPECT_EQ(row, "\xBA Sorting...  0%" + std::string(29, ' ') + "100% \xBA");
  // The status word colours only its own cells, 18 to 27; the blank before it and the scale keep
  // the frame's colours.
  EXPECT_EQ(console.screen().at(13, 17), styledCell(' ', colours::kFrame));
  EXPECT_EQ(console.screen().at(13, 18), styledCell('S', colours::kValue));
  EXPECT_EQ(console.screen().at(13, 27), styledCell('.', colours::kValue));
  EXPECT_EQ(console.screen().at(13, 30), styledCell('0', colours::kFrame));
  EXPECT_EQ(console.screen().at(13, 61), styledCell('1', colours::kFrame));
}

TEST_F(BuildBarTest, CompletionShowsTheWholeBarThenClearsTheRowForTheThinning) {
  showBuildScale(console);
  showBuildProgress(console, 3, 10);  // 8.7: 9 cells, fewer than the whole bar
  // Recording starts only now, so that the first change kept is the first one showBuildComplete
  // makes.
  fake.display.keepEveryChange = true;
  showBuildComplete(console);
  ASSERT_FALSE(fake.display.changes.empty());
  // The whole bar is seen only in this first change, with the scale still beside it; the row is
  // blanked right afterwards, so the final screen cannot prove it.
  EXPECT_EQ(barCells(fake.display.changes.front()), 29);
  EXPECT_EQ(fake.display.changes.front().at(13, 61).character, '1');
  const Screen& last = console.screen();
  std::string row;
  for (int column = 16; column <= 66; ++column) row.push_back(static_cast<char>(last.at(13, column).character));
  EXPECT_EQ(row, "\xBA Removing Duplicate Records..." + std::string(19, ' ') + "\xBA");
  EXPECT_EQ(last.at(13, 18), styledCell('R', colours::kValue));
  EXPECT_EQ(last.at(13, 47), styledCell(' ', colours::kFrame));
}

// Letters stand for whole lines.
std::string listOf(std::string_view letters) {
  // "AB" becomes two lines, each ended by a carriage return and a line feed; a blank adds no line.
  std::string out;
  for (char c : letters) {
    if (c != ' ') out += std::string(1, c) + "\r\n";
  }
  return out;
}

// records.hlp thinned as kiv-j thins it: in a draft that begins as the file and takes its place.
void thinPasses(Files& files, bool allTen) {
  WorkFileDraft help(files, "records.hlp", WorkFileDraft::Start::kAsTheFile);
  if (allTen) {
    removeAdjacentDuplicates(files, help);
  } else {
    removeAdjacentPairs(files, help);
  }
  help.putInPlace();
}
// These take the files alone and run a whole draft from start to putInPlace, so a test can read
// records.hlp after each call.
void removeAdjacentPairs(Files& files) { thinPasses(files, false); }
void removeAdjacentDuplicates(Files& files) { thinPasses(files, true); }

TEST(ThinningTest, EachPassMergesEqualPairsOnlyAndKeepsTheOrder) {
  // XAAAY is taken as XA, AA and a lone Y, which leaves XAAY; the next pass takes XA and AY and
  // finds nothing to merge.
  const struct {
    const char* before;
    const char* afterOne;
    const char* afterTwo;
  } cases[] = {
      {"AA", "A", "A"},          {"AAAA", "AA", "A"},
      {"AAA", "AA", "A"},        {"XAAY", "XAAY", "XAAY"},  // the two A never stand in one pair
      {"XAAAY", "XAAY", "XAAY"}, {"ABA", "ABA", "ABA"},
      {"A", "A", "A"},           {"", "", ""},
      {"AABBCC", "ABC", "ABC"},  {"AAAAAAAA", "AAAA", "AA"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    Files files(systemFileSystem());
    dir.write("records.hlp", listOf(c.before));
    removeAdjacentPairs(files);
    EXPECT_EQ(dir.read("records.hlp"), listOf(c.afterOne)) << c.before;
    removeAdjacentPairs(files);
    EXPECT_EQ(dir.read("records.hlp"), listOf(c.afterTwo)) << c.before;
    EXPECT_FALSE(dir.exists("temp.dat")) << c.before;
  }
}

TEST(ThinningTest, LinesDifferingInCaseOrTrailingBlanksAreNotEqual) {
  ScratchDirectory dir;
  Files files(systemFileSystem());
  // Each near-equal couple fills one pair in every pass, so a comparison that ignored case or
  // trailing blanks would merge it.
  const std::string list = "PUMPS\r\npumps\r\nVALVES\r\nVALVES   \r\n";
  dir.write("records.hlp", list);
  removeAdjacentDuplicates(files);
  EXPECT_EQ(dir.read("records.hlp"), list);
}

TEST(ThinningTest, AlwaysTenPasses) {
  // A run of equal lines loses half its length (rounded down) in each pass, so 513, 1024 and
  // 1025 lines tell nine, ten and eleven passes apart.
  const struct {
    // 1025 lines become 513, 257, 129, 65, 33, 17, 9, 5, 3 and then 2; an eleventh pass would
    // leave 1.
    int run;
    int left;
  } cases[] = {{513, 1}, {1024, 1}, {1025, 2}, {2049, 3}};
  for (const auto& c : cases) {
    ScratchDirectory dir;
    Files files(systemFileSystem());
    std::string list;
    for (int i = 0; i < c.run; ++i) list += "SAME\r\n";
    dir.write("records.hlp", list);
    removeAdjacentDuplicates(files);
    std::string expected;
    for (int i = 0; i < c.left; ++i) expected += "SAME\r\n";
    EXPECT_EQ(dir.read("records.hlp"), expected) << c.run;
  }
}

TEST(ThinningTest, TheFileKeepsTheSpellingOfItsName) {
  ScratchDirectory dir;
  Files files(systemFileSystem());
  // The passes ask for records.hlp in small letters, and the result must land under the name
  // already there, not in a second file beside it.
  dir.write("RECORDS.HLP", "A\r\nA\r\n");
  removeAdjacentDuplicates(files);
  EXPECT_EQ(dir.read("RECORDS.HLP"), "A\r\n");
  EXPECT_FALSE(dir.exists("records.hlp"));
  EXPECT_FALSE(dir.exists("temp.dat"));
}

TEST(HandoffCountTest, WrittenInTheNumberFormWithNoneAsOne) {
  const struct {
    long long written;
    const char* file;
  } cases[] = {{57, " 57 \r\n"}, {0, " 1 \r\n"}, {1, " 1 \r\n"}, {32767, " 32767 \r\n"}, {40000, " 40000 \r\n"}};
  for (const auto& c : cases) {
    ScratchDirectory dir;
    Files files(systemFileSystem());
    // Old contents are put there first to show that the count replaces them and is not appended.
    dir.write("temp.dat", "OLD CONTENTS\r\n");
    writeHandoffCount(files, c.written);
    EXPECT_EQ(dir.read("temp.dat"), c.file) << c.written;
  }
}

TEST(HandoffCountTest, ReadAsTheNumberTheLastLineBeginsWith) {
  // The forty nines stop at the thirteenth, the first to pass the limit, so the count is capped
  // long before it could overflow.
  const struct {
    const char* label;
    std::optional<std::string> file;
    long long count;
  } cases[] = {
      {"the number form", " 57 \r\n", 57},
      {"no blank before", "12\r\n", 12},
      {"digits then text", "  7 LINES\r\n", 7},
      {"the last line counts", " 3 \r\n 9 \r\n", 9},
      {"an empty last line", " 3 \r\n\r\n", 0},
      {"no digit", "X5\r\n", 0},
      {"a minus sign is no digit", "-5\r\n", 0},
      {"empty file", "", 0},
      {"missing file", std::nullopt, 0},
      {"no line end", " 41", 41},
      {"far too many digits", std::string(40, '9') + "\r\n", 1'000'000'000'000LL},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    Files files(systemFileSystem());
    // Without a value no file is written; readHandoffCount then makes an empty one itself and
    // deletes it, so temp.dat is gone in every case.
    if (c.file) dir.write("temp.dat", *c.file);
    EXPECT_EQ(readHandoffCount(files), c.count) << c.label;
    EXPECT_FALSE(dir.exists("temp.dat")) << c.label;
  }
}

}  // namespace
}  // namespace kiv
