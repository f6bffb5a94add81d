// The model of the 80 x 25 text screen: cells, cursor, current colours. The console writes into
// it; a display brings a device (a terminal, the scripted console's file) up to date from it.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace kiv {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

// Foreground and background colour numbers as a module gives them: foreground 0-31 (16-31 blink),
// background 0-15 (only the low three bits count).
struct Colours {
  int foreground;
  int background;
};

// One character cell: a code page 437 byte and its colour pair, as shown.
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t foreground = 7;  // 0-15
  std::uint8_t background = 0;  // 0-7
  bool blink = false;

  friend bool operator==(const Cell&, const Cell&) = default;
};

// The colour rules: foreground 16-31 is colour (n - 16) blinking; a background keeps its low
// three bits, so backgrounds are never bright and never blink.
Cell styledCell(std::uint8_t character, Colours colours);

struct Screen {
  std::array<Cell, kRows * kColumns> cells{};
  int cursorRow = 1;
  int cursorColumn = 1;  // 81 once a write has reached the right edge
  bool cursorVisible = true;
  // Set once this program has shown or hidden the cursor; until then the cursor stays as the
  // program before it left it.
  bool cursorVisibilitySet = false;
  Colours colours{7, 0};
  long beeps = 0;  // since the screen file was created (the terminal sounds the new ones)
  long waits = 0;  // key waits, counted the same way
  // Cells written since the display last caught up; a display sends only these.
  std::bitset<kRows * kColumns> dirty;

  Cell& at(int row, int column) { return cells[index(row, column)]; }
  const Cell& at(int row, int column) const { return cells[index(row, column)]; }
  static constexpr int index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
};

}  // namespace kiv
