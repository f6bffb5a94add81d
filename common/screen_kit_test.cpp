/*
 * Draws the recurring screen elements on a console with a fake platform behind it, then reads the
 * console's screen model back and compares characters and colours. The fixture's helpers read the
 * live model, so they show the result of the latest drawing, while the screens recorded by the
 * fake display show what stood there at a wait. Expected places are worked out from each element's
 * top, left and size, and neighbouring cells are checked too, so that an element drawn one cell
 * too large is noticed.
 */
#include "screen_kit.h"

#include <gtest/gtest.h>

#include <array>

#include "fakes.h"

namespace kiv {
namespace {

using testing::FakePlatform;
using testing::ProgramStarted;

class ScreenKitTest : public ::testing::Test {
 protected:
  // The order of these members matters: the frame is built from the fake's platform, and the
  // console is a reference obtained from the frame.
  FakePlatform fake;
  Frame frame{"kiv-test", fake.platform()};
  TextConsole& console = frame.console();

  std::string text(int row, int column, int length) {
    std::string out;
    for (int c = column; c < column + length; ++c) out.push_back(static_cast<char>(console.screen().at(row, c).character));
    return out;
  }
  Cell cell(int row, int column) { return console.screen().at(row, column); }
  // Every cell of the run shows these colours.
  bool shows(int row, int column, int length, Colours colours) {
    // The expected cell borrows the character found on the screen, so only the colours and the
    // blinking can differ. Going through styledCell applies the same mapping as writing does; the
    // shadow's 8/8, for instance, is compared as 8 on 0.
    for (int c = column; c < column + length; ++c) {
      const Cell expected = styledCell(cell(row, c).character, colours);
      if (!(cell(row, c) == expected)) return false;
    }
    return true;
  }
};

TEST_F(ScreenKitTest, FrameLinesAreCodePage437Bytes) {
  // Widths count both corners, so 5 leaves three bars and 4 leaves two, while frameInner adds its
  // two edges to whatever text it gets.
  EXPECT_EQ(frameTop(5), "\xC9\xCD\xCD\xCD\xBB");
  EXPECT_EQ(frameBottom(4), "\xC8\xCD\xCD\xBC");
  EXPECT_EQ(frameBlank(4), "\xBA  \xBA");
  EXPECT_EQ(frameInner(" T "), "\xBA T \xBA");
}

TEST_F(ScreenKitTest, RecordCountBoxAndItsShadowLieWhereTheCounterWantsThem) {
  // The inner texts have 23 - 2 = 21 characters. Four of them plus the top and bottom lines make
  // six rows, 10 to 15.
  const std::string blank(21, ' ');
  drawPopup(console, 10, 28, 23, {"  NUMBER OF RECORDS  ", blank, "  =                  ", blank}, colours::kFrame);
  EXPECT_EQ(text(10, 28, 23), frameTop(23));
  EXPECT_EQ(text(11, 28, 23), "\xBA  NUMBER OF RECORDS  \xBA");
  EXPECT_EQ(text(13, 31, 1), "=");
  EXPECT_EQ(text(15, 28, 23), frameBottom(23));
  EXPECT_TRUE(shows(10, 28, 23, colours::kFrame));
  EXPECT_TRUE(shows(15, 28, 23, colours::kFrame));
  // The shadow: column 51 on rows 11-15, row 16 from column 29 to 51; nothing else.
  for (int row = 11; row <= 15; ++row) EXPECT_TRUE(shows(row, 51, 1, colours::kShadow)) << row;
  EXPECT_TRUE(shows(16, 29, 23, colours::kShadow));
  // The box covers columns 28-50 and its shadow starts one row down and one column in, so these
  // cells around both must still equal a default Cell.
  EXPECT_EQ(cell(10, 51), Cell{});
  EXPECT_EQ(cell(16, 28), Cell{});
  EXPECT_EQ(cell(16, 52), Cell{});
  EXPECT_EQ(cell(11, 52), Cell{});
}

TEST_F(ScreenKitTest, ShadowOfTheSetupBoxCoversWhateverWasThere) {
  drawMenuBackdrop(console);
  // Nine rows from row 9 end on row 17, and 29 columns from column 25 end at column 53. The side
  // strip is therefore column 54 on rows 10-17, and the bottom strip is row 18, columns 26-54.
  drawShadow(console, 9, 25, 9, 29);
  for (int row = 10; row <= 17; ++row) EXPECT_TRUE(shows(row, 54, 1, colours::kShadow)) << row;
  EXPECT_TRUE(shows(18, 26, 29, colours::kShadow));
  EXPECT_EQ(text(18, 26, 29), std::string(29, ' '));
  // Cells next to the shadow keep the menu's colours: above the side strip, and on both sides of
  // the bottom one.
  EXPECT_TRUE(shows(9, 54, 1, colours::kMenu));
  EXPECT_TRUE(shows(18, 25, 1, colours::kMenu));
  EXPECT_TRUE(shows(18, 55, 1, colours::kMenu));
}

TEST_F(ScreenKitTest, MenuBackdropHasElevenLinesWithKeysInColumnSeven) {
  drawMenuBackdrop(console);
  // The inner part is 26 characters of text and 45 blanks, 71 in all, between two edges. The edge
  // in column 4 and two blanks put the key letter in column 7.
  EXPECT_EQ(text(8, 4, 73), "\xBA  A   CREATE NEW REFERENCE" + std::string(45, ' ') + "\xBA");
  EXPECT_EQ(text(11, 7, 58), "D   SEARCH REFERENCES BY PRODUCT, TELEPHONE NUMBER OR NAME");
  EXPECT_EQ(text(13, 11, 39), "PRINT MANUFACTURER'S CATALOGUES BY DATE");
  EXPECT_EQ(text(17, 4, 73), frameBlank(73));
  EXPECT_EQ(text(18, 7, 15), "X   EXIT TO DOS");
  for (int row = 8; row <= 18; ++row) EXPECT_TRUE(shows(row, 4, 73, colours::kMenu)) << row;
  EXPECT_EQ(cell(7, 4), Cell{});
  EXPECT_EQ(cell(8, 77), Cell{});
}

TEST_F(ScreenKitTest, PercentCompleteHasThreePhases) {
  // The start phase writes from column 37, so the blank read in column 36 is one it did not write.
  showPercentComplete(console, 13, colours::kFrame, PercentPhase::kStart, 0);
  EXPECT_EQ(text(13, 36, 12), " 0% Complete");
  // The number's text form has a blank on each side, which puts the first digit in column 37,
  // under the 0 of the start phase.
  showPercentComplete(console, 13, colours::kFrame, PercentPhase::kProgress, 7);
  EXPECT_EQ(text(13, 36, 13), " 7 % Complete");
  showPercentComplete(console, 13, colours::kFrame, PercentPhase::kProgress, 45);
  EXPECT_EQ(text(13, 36, 14), " 45 % Complete");
  showPercentComplete(console, 13, colours::kFrame, PercentPhase::kProgress, 100);
  const std::string hundred = text(13, 36, 15);
  // The end phase begins one column further right than the progress phase but must leave the same
  // picture. Column 36 keeps the blank and the colours that the progress calls gave it, which the
  // last check relies on.
  showPercentComplete(console, 13, colours::kFrame, PercentPhase::kEnd, 100);
  EXPECT_EQ(text(13, 36, 15), hundred);
  EXPECT_EQ(text(13, 37, 14), "100 % Complete");
  EXPECT_TRUE(shows(13, 36, 15, colours::kFrame));
}

TEST_F(ScreenKitTest, ProgressBarOnlyGrows) {
  // A bar of no cells must leave even the colours of its first column alone.
  drawProgressBar(console, 13, 32, 0, colours::kValue);
  EXPECT_EQ(cell(13, 32), Cell{});
  drawProgressBar(console, 13, 32, 14, colours::kValue);
  // Three cells after fourteen rewrite only the first three; nothing erases the rest, so fourteen
  // remain.
  drawProgressBar(console, 13, 32, 3, colours::kValue);
  EXPECT_EQ(text(13, 32, 15), std::string(14, '\xB0') + " ");
  EXPECT_TRUE(shows(13, 32, 14, colours::kValue));
}

TEST_F(ScreenKitTest, NoRecordsFoundBeepsBeforeTheAlertThenStartsTheMenu) {
  // The key has to be typed beforehand, because the alert waits for one and a wait without input
  // ends in an Error.
  fake.keyboard.type("k");
  // The function never returns. The fake start of the menu program arrives as an exception, which
  // hands control back to the test.
  try {
    showNoRecordsFound(frame);
    FAIL() << "returned";
  } catch (const ProgramStarted& started) {
    EXPECT_EQ(started.name, "catalog");
  }
  ASSERT_EQ(fake.display.waits.size(), 1u);
  // The screen recorded at the wait already counts the beep, so it sounded before the key was
  // awaited.
  const Screen& atWait = fake.display.waits[0];
  EXPECT_EQ(atWait.beeps, 1);
  EXPECT_EQ(text(14, 18, 32), "NO RECORDS FOUND : PRESS ANY KEY");
  EXPECT_TRUE(shows(14, 18, 32, colours::kAlert));
  // Foreground 18 is shown as colour 2 with blinking, so the flag is checked in the cell itself.
  EXPECT_TRUE(cell(14, 18).blink);
}

TEST_F(ScreenKitTest, BoxTextsOfTheWrongWidthAreRefused) {
  // A box of width 10 takes inner texts of exactly 8 characters, and this one has 9.
  EXPECT_THROW(drawBox(console, 1, 1, 10, {"too short"}, colours::kFrame), std::invalid_argument);
}

// A module says what its keys do just before it waits, with its cursor and colours set for
// what comes next: the hint line leaves both as they were, even a cursor behind the last column.
TEST_F(ScreenKitTest, HintLineStandsInItsBoxAndLeavesCursorAndColoursAsTheyWere) {
  const struct {
    int row;
    int column;
    Colours colours;
  } places[] = {{10, 29, colours::kValue}, {1, 1, {7, 0}}, {13, 80, {19, 4}}};
  for (const auto& place : places) {
    console.setColour(place.colours);
    console.moveCursor(place.row, place.column);
    // A write to the last column leaves the cursor behind the screen's edge.
    if (place.column == 80) console.writeText("Z");
    // After the write in column 80 the model's cursor is at 81, a column moveCursor refuses. The
    // value is taken from the model here so that the hint line must bring back exactly that.
    const int cursorColumn = console.screen().cursorColumn;
    showHintLine(console, "ANY KEY GOES BACK TO THE MENU");
    EXPECT_EQ(console.screen().cursorRow, place.row);
    EXPECT_EQ(console.screen().cursorColumn, cursorColumn);
    EXPECT_EQ(console.screen().colours.foreground, place.colours.foreground);
    EXPECT_EQ(console.screen().colours.background, place.colours.background);
    if (place.column == 80) {
      EXPECT_EQ(text(13, 80, 1), "Z");
    }
  }
  EXPECT_EQ(text(22, 4, 73), frameTop(73));
  // The text has 29 characters, so (71 - 29) / 2 = 21 blanks stand on each side.
  EXPECT_EQ(text(23, 4, 73), frameInner(std::string(21, ' ') + "ANY KEY GOES BACK TO THE MENU" + std::string(21, ' ')));
  EXPECT_EQ(text(24, 4, 73), frameBottom(73));
  EXPECT_TRUE(shows(22, 4, 73, colours::kFrame));
  EXPECT_TRUE(shows(23, 4, 73, colours::kFrame));
  EXPECT_TRUE(shows(23, 77, 1, colours::kShadow));
  EXPECT_TRUE(shows(25, 5, 73, colours::kShadow));

  // A text longer than the box is cut to its 71 characters; an empty one leaves it blank.
  showHintLine(console, std::string(71, 'A') + "BC");
  // Reading 74 columns takes in the shadow cell at column 77, which must stay blank: the cut text
  // may not run over the edge.
  EXPECT_EQ(text(23, 4, 74), frameInner(std::string(71, 'A')) + " ");
  showHintLine(console, "");
  EXPECT_EQ(text(23, 4, 73), frameBlank(73));
}

TEST_F(ScreenKitTest, HintLineSnapshotPutsBackWhatStoodThereInItsColours) {
  showHintLine(console, "ESC OR X STOPS THE PRINTOUT", {14, 6});
  const HintLineSnapshot before(console);
  // Whole rows 22-25 are copied, including cells outside the box and its shadow. Index 83, for
  // example, is row 23, column 4.
  const std::array<Cell, 4 * 80> cells = [&] {
    std::array<Cell, 4 * 80> out;
    for (int i = 0; i < 4 * 80; ++i) out[static_cast<std::size_t>(i)] = cell(22 + i / 80, 1 + i % 80);
    return out;
  }();
  showHintLine(console, "LPT1 IS /dev/lp0 : NO SUCH DEVICE : KIV_LPT1 CHANGES IT");
  // Colours and cursor get values of their own after the snapshot, so a restore that left its own
  // behind would show below.
  console.setColour(1, 2);
  console.moveCursor(5, 6);
  before.restore(console);
  for (int i = 0; i < 4 * 80; ++i) {
    EXPECT_EQ(cell(22 + i / 80, 1 + i % 80), cells[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_EQ(console.screen().cursorRow, 5);
  EXPECT_EQ(console.screen().cursorColumn, 6);
  EXPECT_EQ(console.screen().colours.foreground, 1);
}

TEST(ShortenedFromTheFront, KeepsTheEndOfAName) {
  // The dots count towards the width: 15 leaves 12 characters for "/printer.txt". A width of 3 has
  // no room for dots and a name, so the last three characters come alone, and a text exactly as
  // long as the width stays whole.
  const struct {
    const char* text;
    std::size_t width;
    const char* shortened;
  } cases[] = {
      {"printer.txt", 11, "printer.txt"},
      {"printer.txt", 20, "printer.txt"},
      {"/home/user/printouts/printer.txt", 15, ".../printer.txt"},
      {"/home/user/printouts/printer.txt", 3, "txt"},
      {"", 5, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(shortenedFromTheFront(c.text, c.width), c.shortened) << c.text << c.width;
}

}  // namespace
}  // namespace kiv
