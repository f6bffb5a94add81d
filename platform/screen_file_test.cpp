/*
 * Checks the screen file in both directions: formatted screens are parsed back, fixed texts and
 * digits pin the format itself, and damaged texts must throw. The round trips alone would miss a
 * change made alike to writer and reader, which the literal expectations catch. The last test
 * covers the code page tables that the text grid rests on.
 */
#include "screen_file.h"

#include <gtest/gtest.h>

#include "cp437.h"
#include "error.h"

namespace kiv {
namespace {

TEST(ScreenFile, EveryCellSurvivesTheRoundTrip) {
  Screen screen;
  // The 2000 cells run through all 255 bytes and all 32 x 16 = 512 colour pairs, the background
  // moving on once every 32 cells.
  for (int i = 0; i < kRows * kColumns; ++i) {
    // Every byte but 0, which shows (and reads back) as a blank.
    screen.cells[i] = styledCell(static_cast<std::uint8_t>(i % 255 + 1), {i % 32, (i / 32) % 16});
  }
  screen.cursorRow = 13;
  screen.cursorColumn = 40;
  screen.cursorVisible = false;
  // A foreground above 15 shows that the colours line keeps the whole number, where a cell's digit
  // holds only its low four bits.
  screen.colours = {18, 14};
  screen.beeps = 3;
  screen.waits = 12;
  const Screen back = parseScreenFile(formatScreenFile(screen));
  EXPECT_EQ(back.cells, screen.cells);
  EXPECT_EQ(back.cursorRow, 13);
  EXPECT_EQ(back.cursorColumn, 40);
  EXPECT_FALSE(back.cursorVisible);
  EXPECT_EQ(back.colours.foreground, 18);
  EXPECT_EQ(back.colours.background, 14);
  EXPECT_EQ(back.beeps, 3);
  EXPECT_EQ(back.waits, 12);
}

TEST(ScreenFile, NewScreenIsBlankWhiteOnBlack) {
  const std::string text = formatScreenFile(Screen{});
  const std::string blankRow = std::string(80, ' ') + "\n";
  // Spelled out with literal sizes and digits rather than the constants, so a change to the format
  // or to a new Screen's defaults fails here.
  std::string expected = "KIV-SCREEN 1\ncursor 1 1 shown\ncolours 7 0\nbeeps 0\nwaits 0\ntext\n";
  for (int r = 0; r < 25; ++r) expected += blankRow;
  expected += "foreground\n";
  for (int r = 0; r < 25; ++r) expected += std::string(80, '7') + "\n";
  expected += "background\n";
  for (int r = 0; r < 25; ++r) expected += std::string(80, '0') + "\n";
  EXPECT_EQ(text, expected);
}

TEST(ScreenFile, BlinkIsEightInTheBackgroundDigit) {
  Screen screen;
  screen.at(1, 1) = styledCell('A', {18, 6});
  const std::string text = formatScreenFile(screen);
  // Both headings are 11 characters long with their line end, so the index lands on the digit of
  // row 1, column 1.
  const std::size_t background = text.find("background\n") + 11;
  EXPECT_EQ(text[background], 'e');
  const std::size_t foreground = text.find("foreground\n") + 11;
  EXPECT_EQ(text[foreground], '2');
}

// The file's lines are read as every file of the suite: one saved by an editor with CR LF, or
// without the last line's end, is the same screen.
TEST(ScreenFile, LinesEndAsInEveryFileOfTheSuite) {
  Screen screen;
  // The last cell of the screen is set, so the file's final digit is a 1 that has to survive when
  // the line end after it is cut off.
  screen.at(25, 80) = styledCell('Z', {14, 1});
  const std::string text = formatScreenFile(screen);
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(formatScreenFile(parseScreenFile(crlf)), text);
  EXPECT_EQ(formatScreenFile(parseScreenFile(text.substr(0, text.size() - 1))), text);
}

TEST(ScreenFile, BrokenFilesAreErrorsNamingTheLine) {
  std::string text = formatScreenFile(Screen{});
  text.replace(text.find("cursor 1 1"), 10, "cursor 0 1");
  try {
    parseScreenFile(text);
    FAIL() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "screen file: line 2: bad number \"0\"");
  }
  EXPECT_THROW(parseScreenFile("KIV-SCREEN 1\n"), Error);
  EXPECT_THROW(parseScreenFile(""), Error);
}

TEST(CodePage437, EveryByteButZeroHasItsOwnGlyph) {
  for (int byte = 1; byte < 256; ++byte) {
    const auto back = unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    // Stops the test at the first byte without a way back, before the empty result is
    // dereferenced.
    ASSERT_TRUE(back.has_value()) << byte;
    EXPECT_EQ(*back, byte);
  }
  // Byte 0 shows as a blank too, so the space has to go back to 32 and not to 0.
  EXPECT_EQ(unicodeToCp437(U' '), std::optional<std::uint8_t>(32));
}

}  // namespace
}  // namespace kiv
