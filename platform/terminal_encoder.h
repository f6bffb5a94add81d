// Turns changes of the screen model into VT/xterm output: cursor moves, SGR colours, UTF-8
// glyphs. It remembers what the terminal shows, so only cells that differ are sent, and it
// knows nothing of the terminal's contents before this program wrote them.
#pragma once

#include <array>
#include <bitset>
#include <string>

#include "screen.h"

namespace kiv {

enum class CursorShape {
  kLowerHalf,  // the Linux console draws the PC's lower-half block
  kUnderline,  // other terminals: the nearest shape they offer
};

class TerminalEncoder {
 public:
  explicit TerminalEncoder(CursorShape shape) : shape_(shape) {}

  // Appends what brings the terminal up to date with the dirty cells of the screen (new beeps
  // included), then clears the marks. With placeCursor the cursor goes to the model's place.
  void encode(Screen& screen, bool placeCursor, std::string& out);
  // After something else wrote to the terminal (a suspended program): nothing is known any more.
  void forget();
  // What puts the terminal back for the shell: default colours, the cursor shown in its
  // default shape.
  std::string restoreSequence() const;

 private:
  void moveTo(int row, int column, std::string& out);
  void setAttributes(const Cell& cell, std::string& out);

  CursorShape shape_;
  std::array<Cell, kRows * kColumns> shown_{};
  std::bitset<kRows * kColumns> known_;
  int row_ = 0;  // 0: the terminal's cursor position is not known
  int column_ = 0;
  bool attributesKnown_ = false;
  Cell attributes_{};
  int cursorShown_ = -1;  // -1 unknown, else 0 or 1
  long beepsSent_ = 0;
};

}  // namespace kiv
