/*
 * Keeps a copy of what the terminal was last sent and writes only the difference. For each marked
 * cell, encode moves the cursor, sets the colours and appends the glyph, and each step is skipped
 * or shortened when the remembered cursor or colours already fit. That memory holds only if the
 * appended bytes reach the terminal complete and in order. After any other output, forget or one
 * of its callers, placeAt and assumeShown, must run before the next encode. The glyph table is
 * filled beforehand, so drawing a cell needs no conversion.
 */
#include "terminal_encoder.h"

#include <iconv.h>

#include <cctype>
#include <optional>
#include <string_view>

#include "cp437.h"

namespace kiv {
namespace {

// The PC numbers its colours blue 1, red 4; ANSI has red 1, blue 4.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's sixteen colours as its colour adapter made them, red, green and blue in 0-255:
// two-thirds intensity, one-third added for the bright eight, and brown with its green halved.
constexpr struct {
  int red, green, blue;
} kExactColour[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

void appendNumber(std::string& out, int value) { out += std::to_string(value); }

// The glyph as one byte of the set, if the set has it as a printable byte.
std::optional<char> singleByteGlyph(iconv_t converter, std::string_view utf8) {
  std::string in(utf8);
  char out[8];
  char* inPointer = in.data();
  std::size_t inLeft = in.size();
  char* outPointer = out;
  std::size_t outLeft = sizeof out;
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // The second call flushes a set that uses shift states. Its closing bytes count towards the
  // length, so a glyph that needs them is refused below.
  if (::iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<std::size_t>(-1) ||
      ::iconv(converter, nullptr, nullptr, &outPointer, &outLeft) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  if (outPointer - out != 1) return std::nullopt;
  const auto byte = static_cast<unsigned char>(out[0]);
  if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte < 0xA0)) return std::nullopt;
  return out[0];
}

}  // namespace

// Ignores case, hyphens and underscores: "utf8" and "UTF-8" both become "UTF8".
bool isUtf8CharacterSet(const std::string& characterSet) {
  std::string name;
  for (char c : characterSet) {
    if (c != '-' && c != '_') name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name == "UTF8";
}

GlyphTable glyphsForCharacterSet(const std::string& characterSet) {
  GlyphTable table;
  if (isUtf8CharacterSet(characterSet)) {
    for (int byte = 0; byte < 256; ++byte) table[byte] = cp437ToUtf8(static_cast<std::uint8_t>(byte));
    return table;
  }
  // When the set is unknown the loop still runs: with no converter each glyph stays empty and its
  // look-alike is used.
  const iconv_t converter = ::iconv_open(characterSet.c_str(), "UTF-8");
  for (int byte = 0; byte < 256; ++byte) {
    const auto character = static_cast<std::uint8_t>(byte);
    std::optional<char> glyph;
    if (converter != reinterpret_cast<iconv_t>(-1)) glyph = singleByteGlyph(converter, cp437ToUtf8(character));
    table[byte] = std::string(1, glyph ? *glyph : cp437LookAlike(character));
  }
  if (converter != reinterpret_cast<iconv_t>(-1)) ::iconv_close(converter);
  return table;
}

// Position 0 matches no real row, so the next move is sent in full. Stale cells may stay in
// shown_, since known_ guards them. beepsSent_ is kept, or old beeps would sound again. No cell is
// marked dirty here: a repaint needs the caller to mark them.
void TerminalEncoder::forget() {
  known_.reset();
  row_ = column_ = 0;
  attributesKnown_ = false;
  cursorShown_ = -1;
}

void TerminalEncoder::placeAt(int top, int left) {
  forget();
  top_ = top;
  left_ = left;
}

void TerminalEncoder::assumeShown(const Screen& screen) {
  forget();
  shown_ = screen.cells;
  known_.set();
}

// Rows and columns count from 1 and the offsets are added only on output: with top 7 and left 20,
// cell (1,1) is sent as 8;21. The shorter column-only move relies on a known row.
void TerminalEncoder::moveTo(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  out += "\x1b[";
  if (row == row_) {
    appendNumber(out, left_ + column);
    out += 'G';
  } else {
    appendNumber(out, top_ + row);
    out += ';';
    appendNumber(out, left_ + column);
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
  // The reset clears attributes left by others, such as bold, that are not tracked here.
  if (all) parts += "0;";
  if (all || cell.foreground != attributes_.foreground) appendColour(true, cell.foreground, parts);
  if (all || cell.background != attributes_.background) appendColour(false, cell.background & 7, parts);
  // After a reset blink is already off, so only turning it on needs sending.
  if (all ? cell.blink : cell.blink != attributes_.blink) {
    parts += cell.blink ? "5;" : "25;";
  }
  // Drops the last ';'. There is always one, because equal attributes returned early.
  parts.pop_back();
  out += "\x1b[";
  out += parts;
  out += 'm';
  attributes_ = cell;
  attributesKnown_ = true;
}

// One colour's SGR parameters and the ';' after them. Bright foregrounds are 90-97, never bold,
// which many terminals draw in a heavier font.
void TerminalEncoder::appendColour(bool foreground, int colour, std::string& out) const {
  if (colours_ == ColourMode::kExact) {
    const auto& value = kExactColour[colour];
    out += foreground ? "38;2;" : "48;2;";
    appendNumber(out, value.red);
    out += ';';
    appendNumber(out, value.green);
    out += ';';
    appendNumber(out, value.blue);
  } else if (foreground) {
    // PC colour 14 gives 90 + kAnsiColour[6], which is 93.
    appendNumber(out, colour < 8 ? 30 + kAnsiColour[colour] : 90 + kAnsiColour[colour - 8]);
  } else {
    appendNumber(out, 40 + kAnsiColour[colour]);
  }
  out += ';';
}

void TerminalEncoder::encode(Screen& screen, bool placeCursor, std::string& out) {
  if (screen.dirty.any()) {
    for (int i = 0; i < kRows * kColumns; ++i) {
      if (!screen.dirty[i]) continue;
      const Cell& cell = screen.cells[i];
      // A cell rewritten with the same content costs no output, yet its mark is cleared below.
      if (known_[i] && shown_[i] == cell) continue;
      const int row = i / kColumns + 1;
      const int column = i % kColumns + 1;
      moveTo(row, column, out);
      setAttributes(cell, out);
      out += glyphs_[cell.character];
      shown_[i] = cell;
      known_.set(i);
      // At the right edge, which is the window's in a window as wide as the screen, terminals
      // differ (pending wrap): the position is not known.
      if (column == kColumns) {
        row_ = column_ = 0;
      } else {
        ++column_;
      }
    }
    screen.dirty.reset();
  }
  // The model's count is a running total, so only the beeps since the last call are sent.
  for (; beepsSent_ < screen.beeps; ++beepsSent_) out += '\a';
  // The unknown state -1 differs from both 0 and 1, so the first call after forget sends the
  // visibility again.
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
    // The model's column may lie past the right edge: 81 is sent as 80.
    moveTo(screen.cursorRow, screen.cursorColumn > kColumns ? kColumns : screen.cursorColumn, out);
  }
}

// Does not update the remembered colours or cursor, so forget must come before any further
// drawing.
std::string TerminalEncoder::restoreSequence() const {
  std::string out = "\x1b[0m";
  out += shape_ == CursorShape::kLowerHalf ? "\x1b[?0c" : "\x1b[0 q";
  out += "\x1b[?25h";
  return out;
}

}  // namespace kiv
