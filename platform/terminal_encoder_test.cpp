// The terminal output checked by an independent terminal emulator (libvterm): whatever the
// encoder sends must make the terminal show exactly the screen model.
#include "terminal_encoder.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <tuple>

#include "cp437.h"
#include "error.h"
#include "terminal.h"

namespace kiv {
namespace {

// The PC's colour numbers in ANSI order: blue is PC 1 but ANSI 4, red PC 4 but ANSI 1.
constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

class Emulator {
 public:
  explicit Emulator(int rows = kRows, int columns = kColumns) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursorVisible = value->boolean != 0;
      return 1;
    };
    callbacks_.bell = [](void* user) {
      ++static_cast<Emulator*>(user)->bells;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
  }
  ~Emulator() { vterm_free(vt_); }

  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    return c;
  }
  std::pair<int, int> cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row + 1, pos.col + 1};
  }

  bool cursorVisible = true;
  int bells = 0;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

// The old screen's sixteen colours as red, green and blue, in the PC's order.
constexpr int kOldRgb[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

// Whether the emulator's colour is the PC colour: its palette entry, or its exact 24-bit value.
bool sameColour(const VTermColor& got, int pcColour, ColourMode colours) {
  if (colours == ColourMode::kTerminalPalette)
    return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == kAnsi[pcColour];
  const int* want = kOldRgb[pcColour];
  return VTERM_COLOR_IS_RGB(&got) && got.rgb.red == want[0] && got.rgb.green == want[1] && got.rgb.blue == want[2];
}

// Compares one cell of the model with the emulator's cell where the screen shows it (top rows
// and left columns from the window's corner); empty when they agree.
std::string mismatch(const Emulator& emulator, const Screen& screen, int row, int column,
                     ColourMode colours = ColourMode::kTerminalPalette, int top = 0, int left = 0) {
  const VTermScreenCell got = emulator.cell(top + row, left + column);
  const Cell& want = screen.at(row, column);
  const char32_t glyph = got.chars[0] == 0 ? U' ' : got.chars[0];
  std::string where = "(" + std::to_string(row) + "," + std::to_string(column) + ") ";
  if (!sameColour(got.fg, want.foreground, colours)) {
    return where + "foreground differs for PC colour " + std::to_string(want.foreground);
  }
  if (!sameColour(got.bg, want.background, colours)) {
    return where + "background differs for PC colour " + std::to_string(want.background);
  }
  if ((got.attrs.blink != 0) != want.blink) return where + "blink differs";
  if (got.attrs.bold != 0) return where + "bold is set";
  if (glyph != cp437ToUnicode(want.character)) return where + "glyph differs";
  return {};
}

TEST(TerminalEncoder, GlyphsOfCodePage437ReachTheTerminalAsPictures) {
  // Fixed points of the table, independent of the encoder's own table. A record holding an
  // escape sequence (27 "[2J") is drawn, not obeyed: the screen is not cleared.
  const struct {
    std::uint8_t byte;
    char32_t glyph;
  } cases[] = {{27, U'←'},  {'[', U'['}, {'2', U'2'}, {'J', U'J'},      {201, U'╔'}, {205, U'═'}, {187, U'╗'},
               {186, U'║'}, {200, U'╚'}, {188, U'╝'}, {176, U'░'},      {1, U'☺'},   {7, U'•'},   {13, U'♪'},
               {127, U'⌂'}, {130, U'é'}, {225, U'ß'}, {255, U'\u00A0'}, {0, U' '},   {'A', U'A'}};
  Emulator emulator;
  emulator.feed("\x1b[1;1HKEEP");
  Screen screen;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int column = static_cast<int>(i) + 1;
    screen.at(3, column) = styledCell(cases[i].byte, {7, 0});
    screen.dirty.set(Screen::index(3, column));
  }
  TerminalEncoder encoder(CursorShape::kUnderline);
  std::string out;
  encoder.encode(screen, false, out);
  emulator.feed(out);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const VTermScreenCell got = emulator.cell(3, static_cast<int>(i) + 1);
    const char32_t glyph = got.chars[0] == 0 ? U' ' : got.chars[0];
    EXPECT_EQ(glyph, cases[i].glyph) << "byte " << int(cases[i].byte);
  }
  EXPECT_EQ(emulator.cell(1, 1).chars[0], U'K');
  EXPECT_EQ(emulator.bells, 0);
}

// In a window as large as the screen, and in a larger one where the screen lies in the middle
// (an odd row and column to spare going below and to the right): every cell written is shown
// there, and no other cell of the window is touched.
TEST(TerminalEncoder, RandomScreensAreShownExactlyWhereTheyLieAndNoOtherCellIsWritten) {
  const struct {
    int rows, columns, top, left;
  } windows[] = {{kRows, kColumns, 0, 0}, {40, 120, 7, 20}, {26, 81, 0, 0}};
  for (const auto& window : windows) {
    for (const ColourMode mode : {ColourMode::kTerminalPalette, ColourMode::kExact}) {
      SCOPED_TRACE(std::to_string(window.columns) + " x " + std::to_string(window.rows) +
                   (mode == ColourMode::kExact ? ", exact colours" : ", the terminal's palette"));
      std::mt19937 random(1234);
      Emulator emulator(window.rows, window.columns);
      // What an earlier program left: text in bold magenta on magenta, and a scrolled position.
      std::string earlier = "\x1b[1;35;45m";
      for (int row = 1; row <= window.rows; ++row) {
        earlier += "\x1b[" + std::to_string(row) + ";1H" + std::string(static_cast<std::size_t>(window.columns), '#');
      }
      emulator.feed(earlier);
      TerminalEncoder encoder(CursorShape::kUnderline, glyphsForCharacterSet("UTF-8"), mode);
      encoder.placeAt(window.top, window.left);
      Screen screen;
      std::bitset<kRows * kColumns> written;
      for (int batch = 0; batch < 40; ++batch) {
        for (int k = 0; k < 60; ++k) {
          const int row = static_cast<int>(random() % kRows) + 1;
          const int column = static_cast<int>(random() % kColumns) + 1;
          const int length = static_cast<int>(random() % 12) + 1;
          const Colours colours{static_cast<int>(random() % 32), static_cast<int>(random() % 16)};
          for (int c = column; c < column + length && c <= kColumns; ++c) {
            const int i = Screen::index(row, c);
            screen.cells[i] = styledCell(static_cast<std::uint8_t>(random() % 256), colours);
            screen.dirty.set(i);
            written.set(i);
          }
        }
        if (batch % 7 == 3) ++screen.beeps;
        screen.cursorRow = static_cast<int>(random() % kRows) + 1;
        screen.cursorColumn = static_cast<int>(random() % kColumns) + 1;
        screen.cursorVisibilitySet = true;
        screen.cursorVisible = batch % 2 == 0;
        std::string out;
        encoder.encode(screen, true, out);
        emulator.feed(out);
        ASSERT_EQ(emulator.cursor(), std::make_pair(window.top + screen.cursorRow, window.left + screen.cursorColumn))
            << "batch " << batch;
        ASSERT_EQ(emulator.cursorVisible, screen.cursorVisible) << "batch " << batch;
      }
      for (int row = 1; row <= window.rows; ++row) {
        for (int column = 1; column <= window.columns; ++column) {
          const int onScreenRow = row - window.top;
          const int onScreenColumn = column - window.left;
          const bool onScreen =
              onScreenRow >= 1 && onScreenRow <= kRows && onScreenColumn >= 1 && onScreenColumn <= kColumns;
          if (onScreen && written[Screen::index(onScreenRow, onScreenColumn)]) {
            ASSERT_EQ(mismatch(emulator, screen, onScreenRow, onScreenColumn, mode, window.top, window.left), "");
          } else {
            ASSERT_EQ(emulator.cell(row, column).chars[0], U'#') << row << "," << column;
          }
        }
      }
      EXPECT_EQ(emulator.bells, screen.beeps);
    }
  }
}

TEST(TerminalEncoder, SendsOnlyWhatChanged) {
  TerminalEncoder encoder(CursorShape::kUnderline);
  Screen screen;
  for (int column = 1; column <= 10; ++column) {
    screen.at(5, column) = styledCell('A', {0, 6});
    screen.dirty.set(Screen::index(5, column));
  }
  std::string first;
  encoder.encode(screen, false, first);
  EXPECT_EQ(first, "\x1b[5;1H\x1b[0;30;43mAAAAAAAAAA");
  // Rewritten with the same text: nothing to send. One changed cell: a move and the glyph.
  for (int column = 1; column <= 10; ++column) screen.dirty.set(Screen::index(5, column));
  screen.at(5, 4) = styledCell('B', {0, 6});
  std::string second;
  encoder.encode(screen, false, second);
  EXPECT_EQ(second, "\x1b[4GB");
  std::string third;
  encoder.encode(screen, false, third);
  EXPECT_EQ(third, "");
}

TEST(TerminalEncoder, BrightForegroundsAreNinetiesNeverBold) {
  TerminalEncoder encoder(CursorShape::kUnderline);
  Screen screen;
  screen.at(1, 1) = styledCell('x', {14, 1});
  screen.at(1, 2) = styledCell('y', {19, 4});
  screen.dirty.set(0);
  screen.dirty.set(1);
  std::string out;
  encoder.encode(screen, false, out);
  EXPECT_EQ(out, "\x1b[1;1H\x1b[0;93;44mx\x1b[36;41;5my");
}

// Every foreground on every background, blinking and not, reaches the terminal as the old
// screen's own value: brown as 170,85,0, not the palette's dark yellow.
TEST(TerminalEncoder, ExactColoursAreTheOldScreensValues) {
  Emulator emulator;
  TerminalEncoder encoder(CursorShape::kUnderline, glyphsForCharacterSet("UTF-8"), ColourMode::kExact);
  Screen screen;
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 32; ++foreground) {
      const int row = background * 2 + 1 + foreground / 16;
      const int column = foreground % 16 * 3 + 1;
      for (int c = column; c < column + 3; ++c) {
        screen.at(row, c) = styledCell('#', {foreground, background});
        screen.dirty.set(Screen::index(row, c));
      }
    }
  }
  std::string out;
  encoder.encode(screen, false, out);
  emulator.feed(out);
  for (int row = 1; row <= 16; ++row) {
    for (int column = 1; column <= 48; ++column) {
      const VTermScreenCell got = emulator.cell(row, column);
      const Cell& want = screen.at(row, column);
      ASSERT_TRUE(VTERM_COLOR_IS_RGB(&got.fg) && VTERM_COLOR_IS_RGB(&got.bg)) << row << "," << column;
      const int* fg = kOldRgb[want.foreground];
      const int* bg = kOldRgb[want.background];
      EXPECT_EQ(std::make_tuple(int(got.fg.rgb.red), int(got.fg.rgb.green), int(got.fg.rgb.blue)),
                std::make_tuple(fg[0], fg[1], fg[2]))
          << "foreground " << int(want.foreground) << " at " << row << "," << column;
      EXPECT_EQ(std::make_tuple(int(got.bg.rgb.red), int(got.bg.rgb.green), int(got.bg.rgb.blue)),
                std::make_tuple(bg[0], bg[1], bg[2]))
          << "background " << int(want.background) << " at " << row << "," << column;
      EXPECT_EQ(got.attrs.blink != 0, want.blink) << row << "," << column;
      EXPECT_EQ(got.attrs.bold, 0u) << row << "," << column;
    }
  }
}

// As in the palette: all colours at the first write, then only the one that changed.
TEST(TerminalEncoder, ExactColoursAreSentOnlyWhenTheyChange) {
  TerminalEncoder encoder(CursorShape::kUnderline, glyphsForCharacterSet("UTF-8"), ColourMode::kExact);
  Screen screen;
  const Colours colours[] = {{0, 6}, {0, 6}, {1, 6}, {1, 2}, {17, 2}, {1, 2}, {15, 8}};
  for (int column = 1; column <= static_cast<int>(std::size(colours)); ++column) {
    screen.at(1, column) = styledCell('A', colours[column - 1]);
    screen.dirty.set(Screen::index(1, column));
  }
  std::string out;
  encoder.encode(screen, false, out);
  EXPECT_EQ(out,
            "\x1b[1;1H\x1b[0;38;2;0;0;0;48;2;170;85;0mAA\x1b[38;2;0;0;170mA\x1b[48;2;0;170;0mA\x1b[5mA\x1b[25mA"
            "\x1b[38;2;255;255;255;48;2;0;0;0mA");
  // What puts the terminal back for the shell is the same in both modes.
  EXPECT_EQ(encoder.restoreSequence(), TerminalEncoder(CursorShape::kUnderline).restoreSequence());
}

TEST(TerminalEncoder, OutsideUtf8GlyphsAreTheSetsOwnBytesOrPlainAsciiLookAlikes) {
  const struct {
    const char* characterSet;
    std::uint8_t byte;
    const char* shown;
  } cases[] = {
      // ASCII (the C locale): boxes, shades and bars as look-alikes, ASCII as it stands.
      {"ANSI_X3.4-1968", 0xC9, "+"},
      {"ANSI_X3.4-1968", 0xCD, "-"},
      {"ANSI_X3.4-1968", 0xBA, "|"},
      {"ANSI_X3.4-1968", 0xB3, "|"},
      {"ANSI_X3.4-1968", 0xC5, "+"},
      {"ANSI_X3.4-1968", 0xB0, "#"},
      {"ANSI_X3.4-1968", 0xDB, "#"},
      {"ANSI_X3.4-1968", 0x82, "e"},
      {"ANSI_X3.4-1968", 'A', "A"},
      {"ANSI_X3.4-1968", 27, "<"},
      {"ANSI_X3.4-1968", 0, " "},
      {"ANSI_X3.4-1968", 0x7F, "^"},
      // Latin-1 has the accented letters, not the boxes.
      {"ISO-8859-1", 0x82, "\xE9"},
      {"ISO-8859-1", 0xE1, "\xDF"},
      {"ISO-8859-1", 0xC9, "+"},
      {"ISO-8859-1", 0xFF, "\xA0"},
      // KOI8-R has box lines, some of them in 0x80-0x9F, where terminals may see C1 control codes.
      {"KOI8-R", 0xBA, "\xA1"},
      {"KOI8-R", 0xC9, "\xA5"},
      {"KOI8-R", 0xC4, "-"},
      {"KOI8-R", 0xB0, "#"},
      // A set of several bytes a glyph, and one that iconv does not know.
      {"EUC-JP", 0xC4, "-"},
      {"EUC-JP", 0x82, "e"},
      {"NO-SUCH-SET", 0xC9, "+"},
      {"UTF-8", 0xC9, "╔"},
      {"utf8", 0xB0, "░"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glyphsForCharacterSet(c.characterSet)[c.byte], c.shown) << c.characterSet << " byte " << int(c.byte);
  }
  // Outside UTF-8 every glyph is one printable byte: a cell stays one cell, and nothing drives the
  // terminal.
  for (const char* set : {"ANSI_X3.4-1968", "ISO-8859-1", "KOI8-R", "EUC-JP", "IBM437"}) {
    const GlyphTable table = glyphsForCharacterSet(set);
    for (int byte = 0; byte < 256; ++byte) {
      ASSERT_EQ(table[byte].size(), 1u) << set << " byte " << byte;
      const auto shown = static_cast<unsigned char>(table[byte][0]);
      EXPECT_TRUE(shown >= 0x20 && shown != 0x7F && !(shown >= 0x80 && shown < 0xA0)) << set << " byte " << byte;
    }
  }
}

TEST(ColourMode, ComesFromKivColoursOrElseFromColorterm) {
  const struct {
    const char* setting;
    const char* colorTerm;
    ColourMode colours;
  } cases[] = {
      {nullptr, nullptr, ColourMode::kTerminalPalette},
      {nullptr, "truecolor", ColourMode::kExact},
      {nullptr, "24bit", ColourMode::kExact},
      {"", "truecolor", ColourMode::kExact},  // set but empty counts as unset
      {nullptr, "", ColourMode::kTerminalPalette},
      {nullptr, "256color", ColourMode::kTerminalPalette},
      {nullptr, "TrueColor", ColourMode::kTerminalPalette},
      {"exact", nullptr, ColourMode::kExact},
      {"exact", "256color", ColourMode::kExact},
      {"terminal", "truecolor", ColourMode::kTerminalPalette},
      {"terminal", nullptr, ColourMode::kTerminalPalette},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseColourMode(c.setting, c.colorTerm), c.colours)
        << "KIV_COLOURS=" << (c.setting ? c.setting : "(unset)")
        << " COLORTERM=" << (c.colorTerm ? c.colorTerm : "(unset)");
  }
  for (const char* refused : {"Exact", "exact ", "truecolor", "24bit", "palette", "1"}) {
    EXPECT_THROW(chooseColourMode(refused, "truecolor"), Error) << refused;
  }
}

TEST(ScreenPlace, ComesFromKivScreenPlace) {
  EXPECT_EQ(chooseScreenPlace(nullptr), ScreenPlace::kCentred);
  EXPECT_EQ(chooseScreenPlace(""), ScreenPlace::kCentred);
  EXPECT_EQ(chooseScreenPlace("centre"), ScreenPlace::kCentred);
  EXPECT_EQ(chooseScreenPlace("top-left"), ScreenPlace::kTopLeft);
  for (const char* refused : {"Top-Left", "top-left ", "topleft", "center", "middle", "0"}) {
    EXPECT_THROW(chooseScreenPlace(refused), Error) << refused;
  }
}

// The rows and columns to spare go half above and half below, half left and half right; an odd
// one below and to the right, so that a window one larger keeps the screen in its corner.
TEST(ScreenPlace, TheScreenLiesInTheMiddleOfALargerWindowOrInItsCorner) {
  const struct {
    WindowSize window;
    ScreenPlace place;
    int top, left;
  } cases[] = {
      {{80, 25}, ScreenPlace::kCentred, 0, 0},  {{81, 26}, ScreenPlace::kCentred, 0, 0},
      {{82, 27}, ScreenPlace::kCentred, 1, 1},  {{120, 40}, ScreenPlace::kCentred, 7, 20},
      {{80, 50}, ScreenPlace::kCentred, 12, 0}, {{200, 25}, ScreenPlace::kCentred, 0, 60},
      {{120, 40}, ScreenPlace::kTopLeft, 0, 0}, {{70, 20}, ScreenPlace::kCentred, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(placeScreen(c.window, c.place), (ScreenPlacement{c.window, c.top, c.left}))
        << c.window.columns << " x " << c.window.rows << (c.place == ScreenPlace::kTopLeft ? ", top-left" : "");
  }
}

TEST(LocaleCharacterSet, ComesFromTheLocaleAndFromItsNameWhereItIsNotInstalled) {
  const struct {
    const char* lcAll;
    const char* lang;
    const char* characterSet;
  } cases[] = {
      {nullptr, "C.UTF-8", "UTF-8"},
      {nullptr, "C", "ANSI_X3.4-1968"},
      {nullptr, nullptr, "ANSI_X3.4-1968"},
      {"C", "C.UTF-8", "ANSI_X3.4-1968"},  // LC_ALL wins
      // Not installed on most machines: the name still says which set the terminal uses.
      {nullptr, "xx_YY.UTF-8", "UTF-8"},
      {nullptr, "xx_YY.utf8@euro", "UTF-8"},
      {nullptr, "xx_YY.ISO-8859-1", "ISO-8859-1"},
      {nullptr, "xx_YY", "ANSI_X3.4-1968"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("LC_ALL=") + (c.lcAll ? c.lcAll : "(unset)") + " LANG=" + (c.lang ? c.lang : "(unset)"));
    ::unsetenv("LC_CTYPE");
    c.lcAll ? ::setenv("LC_ALL", c.lcAll, 1) : ::unsetenv("LC_ALL");
    c.lang ? ::setenv("LANG", c.lang, 1) : ::unsetenv("LANG");
    EXPECT_EQ(localeCharacterSet(), c.characterSet);
  }
  ::unsetenv("LC_ALL");
  ::unsetenv("LANG");
}

}  // namespace
}  // namespace kiv
