// The recurring screen elements: frames with their shadow, background panels, the main-menu
// backdrop, status words, progress figures and bars, and the "no records" alert. Every element is
// drawn one row at a time, top row first, with setColour, moveCursor and writeLine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame.h"
#include "screen.h"
#include "text_console.h"

namespace kiv {

// Code page 437 glyphs.
namespace glyph {
inline constexpr char kTopLeft = '\xC9';      // ╔
inline constexpr char kTopRight = '\xBB';     // ╗
inline constexpr char kBottomLeft = '\xC8';   // ╚
inline constexpr char kBottomRight = '\xBC';  // ╝
inline constexpr char kHorizontal = '\xCD';   // ═
inline constexpr char kVertical = '\xBA';     // ║
inline constexpr char kBarCell = '\xB0';      // ░
}  // namespace glyph

// Colour pairs of the screens.
namespace colours {
inline constexpr Colours kFrame{0, 6};        // frames and their text
inline constexpr Colours kSmallPopup{2, 4};   // "Searching...", "Please Wait...", "NO RECORDS FOUND"
inline constexpr Colours kShadow{8, 8};
inline constexpr Colours kPanel{4, 11};       // background panels, erased pop-ups
inline constexpr Colours kMenu{1, 2};         // main-menu lines
inline constexpr Colours kValue{1, 6};        // status words, bars, values inside frames
inline constexpr Colours kPopupStatus{19, 4};
inline constexpr Colours kAlert{18, 6};
}  // namespace colours

// Frame lines of width w (both edges counted).
std::string frameTop(int width);
std::string frameBottom(int width);
// "║", the inner text, "║".
std::string frameInner(std::string_view inner);
// "║", w - 2 blanks, "║".
std::string frameBlank(int width);

// The top line on the top row, one inner line per text (each exactly width - 2 characters; a
// text of another length is a programming error, std::invalid_argument), the bottom line below.
void drawBox(TextConsole& console, int top, int left, int width, const std::vector<std::string>& inner,
             Colours colours);
// The shadow of a box of that place and size, in 8/8: one blank right of the box on each row from
// its second to its last, then a row of width blanks below it from its second column.
void drawShadow(TextConsole& console, int top, int left, int height, int width);
// A box and its shadow, a pop-up.
void drawPopup(TextConsole& console, int top, int left, int width, const std::vector<std::string>& inner,
               Colours colours);
// height rows of width blanks from the left column.
void fillPanel(TextConsole& console, int top, int left, int height, int width, Colours colours);
// The eleven main-menu lines on rows 8-18 from column 4, in 1/2.
void drawMenuBackdrop(TextConsole& console);
// The text at its place in the colours, over whatever stands there: a value, a label, a frame
// line, a shadow, blanks that erase what stood there.
void writeAt(TextConsole& console, int row, int column, std::string_view text, Colours colours);
// A word of what the module is doing or waits for ("Searching...", "Press Any Key") at its
// place, over whatever stands there.
void showStatusWord(TextConsole& console, int row, int column, std::string_view text, Colours colours);

enum class PercentPhase { kStart, kProgress, kEnd };
// The printing progress figure on the module's progress row: "0% Complete" from column 37 at the
// start; after each line the percentage in the text form of numbers from column 36 followed by
// "% Complete"; "100 % Complete" from column 37 at the end.
void showPercentComplete(TextConsole& console, int row, Colours colours, PercentPhase phase, long long percentage);
// cells times "░" from the first column; the whole bar is written anew, so it only grows.
void drawProgressBar(TextConsole& console, int row, int firstColumn, int cells, Colours colours);
// The background panel (rows 7-20 from column 4 in 4/11) and the report title box on it (rows
// 10-15, column 16, width 51, in 0/6, with its shadow): the title, a text of 49 characters, on row
// 11, rows 12-14 blank inside. The reports and the product help file build draw it.
void drawReportTitleBox(TextConsole& console, std::string_view title);
// The small "Please Wait..." pop-up: a box of width 18 at (top, left) in 2/4 with the word in
// 19/4 on its inner row; the shadow is the caller's.
void showPleaseWait(TextConsole& console, int top, int left);
// The pop-up with its shadow, where the menu's screens and kiv-g's saving put it: at (14, 32).
void showPleaseWaitPopup(TextConsole& console);
// The Yes/No question: a box of width 28 at (top, left) with its shadow, the question on the first
// inner row and "Yes               No" on the third, the two initials in keyColours; then keys
// until Y or N, in either case (others do nothing). True for Y.
bool askYesNo(TextConsole& console, int top, int left, Colours frameColours, Colours keyColours,
              std::string_view question);
// The blinking alert inside the report title box, a key, and back to the menu program.
[[noreturn]] void showNoRecordsFound(Frame& frame);

// The suite's hint line, the box below every screen (rows 22-24 from column 4, width 73, its
// shadow to row 25) where no module screen draws: the menu's prompt, and under a module what its
// keys do there. The text stands in the middle of the box, cut to its 71 inner characters; an
// empty text leaves the box blank. The current colours and the cursor stay as they were, so a
// module may say what its keys do at any moment, even just before a key is awaited.
inline constexpr std::size_t kHintLineWidth = 71;
// The hint under a screen whose every key leads back to the menu program.
extern const char* const kBackToTheMenu;
void showHintLine(TextConsole& console, std::string_view text, Colours textColours = colours::kFrame);

// The cells of a part of the screen as they stood, to be written back cell for cell.
class SavedCells {
 public:
  SavedCells(const Screen& screen, int top, int left, int height, int width);
  // Writes back the row (one of the part's) as it stood.
  void restoreRow(TextConsole& console, int row) const;
  void restore(TextConsole& console) const;

 private:
  int top_, left_, height_, width_;
  std::vector<Cell> cells_;  // row by row
};

// The cells of the hint line's box and shadow as they stand, to be put back after a message
// shown over them (the printer's reason while its prompt waits).
class HintLineSnapshot {
 public:
  explicit HintLineSnapshot(const TextConsole& console);
  // Writes the cells back; colours and cursor stay as they were.
  void restore(TextConsole& console) const;

 private:
  SavedCells cells_;
};

// The text cut to the width with "..." in front, for a name whose end tells most (a file's
// path); as it is when it fits.
std::string shortenedFromTheFront(std::string_view text, std::size_t width);

}  // namespace kiv
