// Turns changes of the screen model into VT/xterm output: cursor moves, SGR colours, glyphs in
// the terminal's character set. It remembers what the terminal shows, so only cells that differ
// are sent.
#pragma once

#include <array>
#include <bitset>
#include <string>
#include <utility>

#include "screen.h"

namespace kiv {

enum class CursorShape {
  kLowerHalf,  // the Linux console draws the PC's lower-half block
  kUnderline,  // other terminals: the nearest shape they offer
};

enum class ColourMode {
  // SGR 30-37, 90-97 and 40-47: the sixteen colours as the terminal's palette (or theme) has them.
  kTerminalPalette,
  // SGR 38;2 and 48;2: the PC's own red, green and blue values, for terminals that take 24-bit
  // colour; brown is 170,85,0 there, where most palettes have a dark yellow.
  kExact,
};

// The bytes that show each code page 437 character on the terminal.
using GlyphTable = std::array<std::string, 256>;

// The glyphs in the character set that the locale names (its nl_langinfo(CODESET)): UTF-8 for
// "UTF-8"; otherwise each glyph as its single byte in that set where the set has it, and its
// plain ASCII look-alike where it has not. Bytes 0x80-0x9F of a set are not used (many terminals
// take them for C1 control codes), nor several bytes for one glyph (a multi-byte set's box
// lines are often two cells wide). A set that iconv does not know gets the look-alikes.
GlyphTable glyphsForCharacterSet(const std::string& characterSet);
bool isUtf8CharacterSet(const std::string& characterSet);

class TerminalEncoder {
 public:
  explicit TerminalEncoder(CursorShape shape, GlyphTable glyphs = glyphsForCharacterSet("UTF-8"),
                           ColourMode colours = ColourMode::kTerminalPalette)
      : shape_(shape), glyphs_(std::move(glyphs)), colours_(colours) {}

  // Appends what brings the terminal up to date with the dirty cells of the screen (new beeps
  // included), then clears the marks. With placeCursor the cursor goes to the model's place.
  void encode(Screen& screen, bool placeCursor, std::string& out);
  // After something else wrote to the terminal (a suspended program): nothing is known any more.
  void forget();
  // Where the screen lies in the window: this many rows above it and columns to its left (0, 0,
  // its top-left corner, until told otherwise). The window's other cells are never written. What
  // the terminal shows is then known no more, as after forget().
  void placeAt(int top, int left);
  // The terminal shows the screen's cells already (the program before this one drew them);
  // the cursor's place and the colours are not known.
  void assumeShown(const Screen& screen);
  // What puts the terminal back for the shell: default colours, the cursor shown in its
  // default shape.
  std::string restoreSequence() const;

 private:
  void moveTo(int row, int column, std::string& out);
  void setAttributes(const Cell& cell, std::string& out);
  void appendColour(bool foreground, int colour, std::string& out) const;

  CursorShape shape_;
  GlyphTable glyphs_;
  ColourMode colours_;
  std::array<Cell, kRows * kColumns> shown_{};
  std::bitset<kRows * kColumns> known_;
  int top_ = 0;  // the screen's offset in the window
  int left_ = 0;
  int row_ = 0;  // the terminal's cursor on the screen (not the window); 0: not known
  int column_ = 0;
  bool attributesKnown_ = false;
  Cell attributes_{};
  int cursorShown_ = -1;  // -1 unknown, else 0 or 1
  long beepsSent_ = 0;
};

}  // namespace kiv
