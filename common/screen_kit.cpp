/*
 * Draws the recurring screen parts by setting a colour, moving the cursor and writing a row at a
 * time, so whatever is drawn later covers what was there. Pop-ups, the report title box, the
 * question and the hint line all go through drawBox, which fixes the size rule for their texts.
 * Ordinary drawing leaves the colours and cursor where its last write put them; showHintLine and
 * HintLineSnapshot::restore hold a KeptPlace that puts both back. Saved cells are copied from the
 * Screen model and return through the same console writes.
 */
#include "screen_kit.h"

#include <stdexcept>

#include "numbers.h"

namespace kiv {
namespace {

// The width counts both edges and must be at least 2, as a smaller one would turn into a huge fill
// length in the cast.
std::string frameLine(char left, char fill, char right, int width) {
  std::string line;
  line.reserve(static_cast<std::size_t>(width));
  line.push_back(left);
  line.append(static_cast<std::size_t>(width - 2), fill);
  line.push_back(right);
  return line;
}

struct MenuEntry {
  char key;
  const char* text;
};

constexpr MenuEntry kMenuEntries[] = {
    {'A', "CREATE NEW REFERENCE"},
    {'B', "DELETE OLD REFERENCE"},
    {'C', "AMEND REFERENCE"},
    {'D', "SEARCH REFERENCES BY PRODUCT, TELEPHONE NUMBER OR NAME"},
    {'E', "PRINT ALPHABETICAL LIST OF MANUFACTURERS NAMES"},
    {'F', "PRINT MANUFACTURER'S CATALOGUES BY DATE"},
    {'G', "NUMBER OF RECORDS"},
    {'H', "LIST PRODUCT TYPES"},
    {'I', "SETUP"},
    {' ', ""},  // row 17 is all blanks
    {'X', "EXIT TO DOS"},
};

constexpr int kMenuInnerWidth = 71;

// The hint line's box: rows 22-24 from column 4, width 73, its shadow to row 25 and column 77.
constexpr int kHintTop = 22;
constexpr int kHintLeft = 4;
constexpr int kHintWidth = 73;
// The rows it takes, shadow included.
constexpr int kHintFirstRow = kHintTop;
constexpr int kHintLastRow = kRows;

// Writes the cell at its place again as it stands, in the colours it shows (a copy: the write
// changes the cell it may have come from).
void writeCell(TextConsole& console, int row, int column, Cell cell) {
  console.moveCursor(row, column);
  // A cell keeps blinking apart from its colour, while setColour takes both in one number: colour
  // 2 blinking goes out as 18.
  console.setColour({cell.foreground + (cell.blink ? 16 : 0), cell.background});
  console.writeText(std::string(1, static_cast<char>(cell.character)));
}

// The current colours and the cursor's place, put back when it goes out of scope.
class KeptPlace {
 public:
  explicit KeptPlace(TextConsole& console)
      : console_(console),
        colours_(console.screen().colours),
        row_(console.screen().cursorRow),
        column_(console.screen().cursorColumn) {}
  ~KeptPlace() {
    // Column 81 means the last write filled column 80. Rewriting that cell brings the cursor back
    // to 81; the cell is read now, so it shows what the drawing in between left there.
    if (column_ <= kColumns) {
      console_.moveCursor(row_, column_);
    } else {
      // Right behind the last column, where only a write can take the cursor: the last cell of
      // the row is written again as it stands.
      writeCell(console_, row_, kColumns, console_.screen().at(row_, kColumns));
    }
    // Comes last because writeCell sets the colours of the cell it rewrites.
    console_.setColour(colours_);
  }
  KeptPlace(const KeptPlace&) = delete;
  KeptPlace& operator=(const KeptPlace&) = delete;

 private:
  TextConsole& console_;
  Colours colours_;
  int row_;
  int column_;
};

}  // namespace

const char* const kBackToTheMenu = "ANY KEY GOES BACK TO THE MENU";

std::string frameTop(int width) {
  return frameLine(glyph::kTopLeft, glyph::kHorizontal, glyph::kTopRight, width);
}

std::string frameBottom(int width) {
  return frameLine(glyph::kBottomLeft, glyph::kHorizontal, glyph::kBottomRight, width);
}

std::string frameInner(std::string_view inner) {
  std::string line;
  line.reserve(inner.size() + 2);
  line.push_back(glyph::kVertical);
  line.append(inner);
  line.push_back(glyph::kVertical);
  return line;
}

std::string frameBlank(int width) { return frameLine(glyph::kVertical, ' ', glyph::kVertical, width); }

void drawBox(TextConsole& console, int top, int left, int width, const std::vector<std::string>& inner,
             Colours colours) {
  // All texts are checked before anything is written, so a wrong length throws with the screen,
  // colours and cursor untouched.
  for (const std::string& text : inner) {
    if (static_cast<int>(text.size()) != width - 2) {
      throw std::invalid_argument("drawBox: inner text \"" + text + "\" is not " + std::to_string(width - 2) +
                                  " characters");
    }
  }
  console.setColour(colours);
  int row = top;
  console.moveCursor(row++, left);
  console.writeLine(frameTop(width));
  for (const std::string& text : inner) {
    console.moveCursor(row++, left);
    console.writeLine(frameInner(text));
  }
  console.moveCursor(row, left);
  console.writeLine(frameBottom(width));
}

// For a box at (14, 32) of height 3 and width 18, the right edge of the shadow is column 50 on
// rows 15 and 16, and its bottom is row 17, columns 33 to 50.
void drawShadow(TextConsole& console, int top, int left, int height, int width) {
  console.setColour(colours::kShadow);
  for (int row = top + 1; row <= top + height - 1; ++row) {
    console.moveCursor(row, left + width);
    console.writeLine(" ");
  }
  console.moveCursor(top + height, left + 1);
  console.writeLine(std::string(static_cast<std::size_t>(width), ' '));
}

void drawPopup(TextConsole& console, int top, int left, int width, const std::vector<std::string>& inner,
               Colours colours) {
  drawBox(console, top, left, width, inner, colours);
  // The two frame lines are added to the inner rows to get the height of the whole box.
  drawShadow(console, top, left, static_cast<int>(inner.size()) + 2, width);
}

void fillPanel(TextConsole& console, int top, int left, int height, int width, Colours colours) {
  console.setColour(colours);
  const std::string blanks(static_cast<std::size_t>(width), ' ');
  for (int row = top; row < top + height; ++row) {
    console.moveCursor(row, left);
    console.writeLine(blanks);
  }
}

void drawMenuBackdrop(TextConsole& console) {
  console.setColour(colours::kMenu);
  int row = 8;
  for (const MenuEntry& entry : kMenuEntries) {
    std::string inner(kMenuInnerWidth, ' ');
    if (entry.key != ' ') {
      // Index 2 shows on column 7 and index 6 on column 11, since the frame's edge stands on
      // column 4. The replacement swaps equal lengths, so the row keeps its width as long as a
      // text has at most 65 characters.
      inner[2] = entry.key;
      const std::string_view text(entry.text);
      inner.replace(6, text.size(), text);
    }
    console.moveCursor(row++, 4);
    console.writeLine(frameInner(inner));
  }
}

void writeAt(TextConsole& console, int row, int column, std::string_view text, Colours colours) {
  console.setColour(colours);
  console.moveCursor(row, column);
  console.writeLine(text);
}

void showStatusWord(TextConsole& console, int row, int column, std::string_view text, Colours colours) {
  writeAt(console, row, column, text, colours);
}

// The percentage matters only in the kProgress phase; the start and end phases write fixed words.
// Nothing is blanked first, so each text covers just its own length.
void showPercentComplete(TextConsole& console, int row, Colours colours, PercentPhase phase, long long percentage) {
  console.setColour(colours);
  switch (phase) {
    case PercentPhase::kStart:
      console.moveCursor(row, 37);
      console.writeLine("0% Complete");
      break;
    case PercentPhase::kProgress:
      console.moveCursor(row, 36);
      console.writeLine(formatNumber(percentage) + "% Complete");
      break;
    case PercentPhase::kEnd:
      console.moveCursor(row, 37);
      console.writeLine("100 % Complete");
      break;
  }
}

void drawProgressBar(TextConsole& console, int row, int firstColumn, int cells, Colours colours) {
  // A zero or negative count draws nothing and leaves the colours alone; a negative one would
  // otherwise become an enormous string length.
  if (cells <= 0) return;
  console.setColour(colours);
  console.moveCursor(row, firstColumn);
  console.writeLine(std::string(static_cast<std::size_t>(cells), glyph::kBarCell));
}

void drawReportTitleBox(TextConsole& console, std::string_view title) {
  fillPanel(console, 7, 4, 14, 74, colours::kPanel);
  const std::string blank(49, ' ');
  // The title goes to drawBox unpadded, so one that is not exactly 49 characters throws, by which
  // time the panel has already been drawn.
  drawPopup(console, 10, 16, 51, {std::string(title), blank, blank, blank}, colours::kFrame);
}

void showPleaseWait(TextConsole& console, int top, int left) {
  drawBox(console, top, left, 18, {std::string(16, ' ')}, colours::kSmallPopup);
  showStatusWord(console, top + 1, left + 2, "Please Wait...", colours::kPopupStatus);
}

void showPleaseWaitPopup(TextConsole& console) {
  showPleaseWait(console, 14, 32);
  drawShadow(console, 14, 32, 3, 18);
}

bool askYesNo(TextConsole& console, int top, int left, Colours frameColours, Colours keyColours,
              std::string_view question) {
  const std::string blank(26, ' ');
  std::string line(question);
  // Cuts or pads the question to the 26 inner characters that drawBox demands for a width of 28,
  // so a longer question loses its end instead of throwing.
  line.resize(26, ' ');
  drawPopup(console, top, left, 28, {line, blank, blank}, frameColours);
  // The whole answer line is written first and its initials recoloured on top. The N is character
  // 18 of that text, hence left + 4 + 18 = left + 22.
  writeAt(console, top + 3, left + 4, "Yes               No", frameColours);
  writeAt(console, top + 3, left + 4, "Y", keyColours);
  writeAt(console, top + 3, left + 22, "N", keyColours);
  for (;;) {
    const std::string key = console.readKeyUpper();
    if (key == "Y") return true;
    if (key == "N") return false;
  }
}

void showNoRecordsFound(Frame& frame) {
  TextConsole& console = frame.console();
  console.setColour(colours::kAlert);
  console.moveCursor(14, 18);
  console.beep();
  console.writeLine("NO RECORDS FOUND : PRESS ANY KEY");
  // The hint keeps the cursor, so it still stands behind the alert while the key is awaited.
  showHintLine(console, kBackToTheMenu);
  console.waitForKey();
  frame.startProgram("catalog");
}

void showHintLine(TextConsole& console, std::string_view text, Colours textColours) {
  const KeptPlace kept(console);
  const std::string_view shown = text.substr(0, kHintLineWidth);
  // The text is already cut to 71, so the difference cannot wrap below zero. An odd remainder puts
  // the extra blank on the right: kBackToTheMenu has 29 characters, giving (71 - 29) / 2 = 21
  // blanks before it and a start at column 26.
  const std::size_t before = (kHintLineWidth - shown.size()) / 2;
  drawPopup(console, kHintTop, kHintLeft, kHintWidth, {std::string(kHintLineWidth, ' ')}, colours::kFrame);
  if (!shown.empty()) {
    writeAt(console, kHintTop + 1, kHintLeft + 1 + static_cast<int>(before), shown, textColours);
  }
}

// Copies the cells row by row, so later drawing does not alter them. The place is in screen rows
// and columns counted from 1, and the whole part must lie on the screen because the cells are read
// without a range check here.
SavedCells::SavedCells(const Screen& screen, int top, int left, int height, int width)
    : top_(top), left_(left), height_(height), width_(width) {
  for (int row = top; row < top + height; ++row) {
    for (int column = left; column < left + width; ++column) cells_.push_back(screen.at(row, column));
  }
}

void SavedCells::restore(TextConsole& console) const {
  for (int row = top_; row < top_ + height_; ++row) restoreRow(console, row);
}

void SavedCells::restoreRow(TextConsole& console, int row) const {
  const auto cell = [&](int column) -> const Cell& {
    // The row is a screen row, but the column counts from 0 within the part: in an 80-wide part
    // with top row 22, row 23 and column 0 give cell 80.
    return cells_[static_cast<std::size_t>((row - top_) * width_ + column)];
  };
  // Runs of cells of one style, each written at once.
  int column = 0;
  while (column < width_) {
    const Cell& first = cell(column);
    std::string text;
    int end = column;
    // The first cell always matches itself, so each run holds at least one cell and the outer loop
    // moves on. Characters are not compared, as only the style decides where a run ends.
    for (; end < width_; ++end) {
      const Cell& next = cell(end);
      if (next.foreground != first.foreground || next.background != first.background || next.blink != first.blink) {
        break;
      }
      text.push_back(static_cast<char>(next.character));
    }
    writeAt(console, row, left_ + column, text, {first.foreground + (first.blink ? 16 : 0), first.background});
    column = end;
  }
}

// Takes rows 22 to 25 at full width, 320 cells, so a message drawn anywhere on those rows can be
// undone, including outside the hint box.
HintLineSnapshot::HintLineSnapshot(const TextConsole& console)
    : cells_(console.screen(), kHintFirstRow, 1, kHintLastRow - kHintFirstRow + 1, kColumns) {}

void HintLineSnapshot::restore(TextConsole& console) const {
  // Restoring full rows changes the colours and runs the cursor to the right edge, which this
  // undoes after the last row is written.
  const KeptPlace kept(console);
  cells_.restore(console);
}

std::string shortenedFromTheFront(std::string_view text, std::size_t width) {
  if (text.size() <= width) return std::string(text);
  // With three characters or fewer the dots would leave no room for the name, so only its end is
  // kept. Otherwise the dots count towards the width: "CATALOG.DAT" at width 8 becomes "...G.DAT".
  if (width <= 3) return std::string(text.substr(text.size() - width));
  return "..." + std::string(text.substr(text.size() - (width - 3)));
}

}  // namespace kiv
