#include "terminal_encoder.h"

#include "cp437.h"

namespace kiv {
namespace {

// The PC numbers its colours blue 1, red 4; ANSI has red 1, blue 4.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(std::string& out, int value) { out += std::to_string(value); }

}  // namespace

void TerminalEncoder::forget() {
  known_.reset();
  row_ = column_ = 0;
  attributesKnown_ = false;
  cursorShown_ = -1;
}

void TerminalEncoder::moveTo(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  out += "\x1b[";
  if (row == row_) {
    appendNumber(out, column);
    out += 'G';
  } else {
    appendNumber(out, row);
    out += ';';
    appendNumber(out, column);
    out += 'H';
  }
  row_ = row;
  column_ = column;
}

void TerminalEncoder::setAttributes(const Cell& cell, std::string& out) {
  if (attributesKnown_ && cell.foreground == attributes_.foreground && cell.background == attributes_.background &&
      cell.blink == attributes_.blink) {
    return;
  }
  std::string parts;
  const bool all = !attributesKnown_;
  if (all) parts += "0;";
  if (all || cell.foreground != attributes_.foreground) {
    const int f = cell.foreground;
    appendNumber(parts, f < 8 ? 30 + kAnsiColour[f] : 90 + kAnsiColour[f - 8]);
    parts += ';';
  }
  if (all || cell.background != attributes_.background) {
    appendNumber(parts, 40 + kAnsiColour[cell.background & 7]);
    parts += ';';
  }
  if (all ? cell.blink : cell.blink != attributes_.blink) {
    parts += cell.blink ? "5;" : "25;";
  }
  parts.pop_back();
  out += "\x1b[";
  out += parts;
  out += 'm';
  attributes_ = cell;
  attributesKnown_ = true;
}

void TerminalEncoder::encode(Screen& screen, bool placeCursor, std::string& out) {
  if (screen.dirty.any()) {
    for (int i = 0; i < kRows * kColumns; ++i) {
      if (!screen.dirty[i]) continue;
      const Cell& cell = screen.cells[i];
      if (known_[i] && shown_[i] == cell) continue;
      const int row = i / kColumns + 1;
      const int column = i % kColumns + 1;
      moveTo(row, column, out);
      setAttributes(cell, out);
      out += cp437ToUtf8(cell.character);
      shown_[i] = cell;
      known_.set(i);
      // At the right edge terminals differ (pending wrap): the position is not known.
      if (column == kColumns) {
        row_ = column_ = 0;
      } else {
        ++column_;
      }
    }
    screen.dirty.reset();
  }
  for (; beepsSent_ < screen.beeps; ++beepsSent_) out += '\a';
  if (screen.cursorVisibilitySet && cursorShown_ != (screen.cursorVisible ? 1 : 0)) {
    if (screen.cursorVisible) {
      out += shape_ == CursorShape::kLowerHalf ? "\x1b[?4c" : "\x1b[3 q";
      out += "\x1b[?25h";
    } else {
      out += "\x1b[?25l";
    }
    cursorShown_ = screen.cursorVisible ? 1 : 0;
  }
  if (placeCursor) {
    moveTo(screen.cursorRow, screen.cursorColumn > kColumns ? kColumns : screen.cursorColumn, out);
  }
}

std::string TerminalEncoder::restoreSequence() const {
  std::string out = "\x1b[0m";
  out += shape_ == CursorShape::kLowerHalf ? "\x1b[?0c" : "\x1b[0 q";
  out += "\x1b[?25h";
  return out;
}

}  // namespace kiv
