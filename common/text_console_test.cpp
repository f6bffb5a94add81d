/*
 * Runs a console over a fake display and a fake keyboard, with a fresh set for each test. The
 * tests draw or read keys through the console, then look at the cells, cursor and counters of its
 * screen model, or at the moments the fake display recorded. Keys are queued on the fake keyboard
 * before the console asks for them, since a wait with none left is an error.
 */
#include "text_console.h"

#include <gtest/gtest.h>

#include "error.h"
#include "fakes.h"

namespace kiv {
namespace {

using testing::FakeDisplay;
using testing::FakeKeyboard;

class TextConsoleTest : public ::testing::Test {
 protected:
  FakeDisplay display;
  FakeKeyboard keyboard;
  // Declared after the two fakes because members are built in order and the console's constructor
  // already uses the display.
  TextConsole console{display, keyboard};

  const Cell& cell(int row, int column) { return console.screen().at(row, column); }
};

// A foreground of 16 or more shows as the number less 16, blinking: 18 gives 2. A background keeps
// its low three bits: 11 gives 3, and 8 gives 0.
TEST_F(TextConsoleTest, ColourRulesMapBlinkingForegroundsAndLowBackgroundBits) {
  const struct {
    int foreground, background;
    int shownForeground, shownBackground;
    bool blink;
  } cases[] = {
      {0, 6, 0, 6, false},  {15, 7, 15, 7, false}, {16, 2, 0, 2, true},  {18, 6, 2, 6, true},
      {19, 4, 3, 4, true},  {31, 0, 15, 0, true},  {8, 8, 8, 0, false},  {4, 11, 4, 3, false},
      {7, 8, 7, 0, false},  {1, 15, 1, 7, false},
  };
  for (const auto& c : cases) {
    console.setColour(c.foreground, c.background);
    console.moveCursor(1, 1);
    console.writeText("x");
    EXPECT_EQ(cell(1, 1).foreground, c.shownForeground) << c.foreground << "/" << c.background;
    EXPECT_EQ(cell(1, 1).background, c.shownBackground) << c.foreground << "/" << c.background;
    EXPECT_EQ(cell(1, 1).blink, c.blink) << c.foreground << "/" << c.background;
    // The model keeps the colours as they were set; only the cells hold the mapped ones.
    EXPECT_EQ(console.screen().colours.foreground, c.foreground);
    EXPECT_EQ(console.screen().colours.background, c.background);
  }
  EXPECT_THROW(console.setColour(32, 0), std::out_of_range);
  EXPECT_THROW(console.setColour(0, 16), std::out_of_range);
}

TEST_F(TextConsoleTest, WriteTextLeavesTheCursorBehindAndWriteLineGoesToTheNextRow) {
  console.setColour(1, 6);
  console.moveCursor(13, 33);
  console.writeText(" 12 ");
  EXPECT_EQ(console.screen().cursorRow, 13);
  // Four characters from column 33, blanks included, end at 37, where the next text starts; so 'b'
  // lands in 38.
  EXPECT_EQ(console.screen().cursorColumn, 37);
  EXPECT_EQ(cell(13, 34).character, '1');
  console.writeLine("ab");
  EXPECT_EQ(console.screen().cursorRow, 14);
  EXPECT_EQ(console.screen().cursorColumn, 1);
  EXPECT_EQ(cell(13, 38).character, 'b');
}

TEST_F(TextConsoleTest, TextPastColumnEightyIsDroppedNeverWrapped) {
  console.moveCursor(5, 78);
  console.writeText("ABCDE");
  // A, B and C take columns 78 to 80; D and E must not turn up in row 6.
  EXPECT_EQ(cell(5, 80).character, 'C');
  EXPECT_EQ(cell(6, 1).character, ' ');
  console.moveCursor(25, 1);
  console.writeLine("last");
  EXPECT_EQ(console.screen().cursorRow, 25);  // no scroll
  EXPECT_THROW(console.moveCursor(26, 1), std::out_of_range);
  EXPECT_THROW(console.moveCursor(1, 81), std::out_of_range);
}

TEST_F(TextConsoleTest, ClearScreenBlanksInTheCurrentColoursAndHomesTheCursor) {
  console.moveCursor(3, 3);
  console.writeText("text");
  console.setColour(7, 8);
  console.clearScreen();
  for (int row : {1, 3, 25}) {
    // Row 3, column 4 held the 'e' of "text", so this also proves that old characters go.
    // Background 8 is stored as 0.
    for (int column : {1, 4, 80}) {
      EXPECT_EQ(cell(row, column), (Cell{' ', 7, 0, false}));
    }
  }
  EXPECT_EQ(console.screen().cursorRow, 1);
  EXPECT_EQ(console.screen().cursorColumn, 1);
}

TEST_F(TextConsoleTest, ReadKeyUpperRaisesLettersOnlyAndShowsTheScreenFirst) {
  keyboard.type("aA1?z");
  keyboard.pressKeyWithoutCharacter();
  for (const char* expected : {"A", "A", "1", "?", "Z", ""}) EXPECT_EQ(console.readKeyUpper(), expected);
  // Six keys, the one without a character included, make six presents, one before each read.
  EXPECT_EQ(display.moments.size(), 6u);
  EXPECT_EQ(display.moments.front(), Moment::kWait);
  EXPECT_EQ(console.screen().waits, 6);
}

TEST_F(TextConsoleTest, WaitingWhenInputHasEndedIsAnError) {
  keyboard.type("k");
  console.waitForKey();
  try {
    // The only key went to the first wait, so this one must throw; FAIL is reached if it returns.
    console.waitForKey();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "no more keys");
  }
}

TEST_F(TextConsoleTest, BeepsAndCursorStateAreKeptInTheModel) {
  console.beep();
  console.beep();
  console.hideCursor();
  EXPECT_EQ(console.screen().beeps, 2);
  EXPECT_FALSE(console.screen().cursorVisible);
  EXPECT_TRUE(console.screen().cursorVisibilitySet);
  console.showCursor();
  EXPECT_TRUE(console.screen().cursorVisible);
}

}  // namespace
}  // namespace kiv
