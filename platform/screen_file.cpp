/*
 * Turns a Screen into the text of a screen file and back. Writing appends the headings and then
 * three grids, one line per row of the screen. Reading draws on a single LineCursor, which hands
 * out the lines in order and counts them, so a check that fails can name the line it stopped on.
 * The two directions must agree on the order of the sections, the ranges of the numbers and the
 * digit that carries the blink: a change to one needs its match in the other.
 */
#include "screen_file.h"

#include <charconv>
#include <vector>

#include "cp437.h"
#include "error.h"
#include "hex.h"
#include "line_splitter.h"

namespace kiv {
namespace {

// The lines of the text, split as every file of the suite is (LineSplitter), the whole text one
// block.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : lines_("screen file") { lines_.take(text.data(), text.size()); }

  std::string_view next() {
    ++number_;
    std::string_view line;
    if (lines_.next(line)) return line;
    lines_.take(nullptr, 0);  // the end of the text: a last line without its end comes now
    if (lines_.next(line)) return line;
    fail("the file ends early");
  }

  void expect(std::string_view wanted) {
    if (next() != wanted) fail("expected \"" + std::string(wanted) + "\"");
  }

  // Being noreturn lets next end without a return value, and lets callers use a value right after
  // the check that guards it.
  [[noreturn]] void fail(const std::string& why) const {
    throw Error(ErrorKind::kScreen, "screen file", {}, "line " + std::to_string(number_) + ": " + why);
  }

 private:
  LineSplitter lines_;
  int number_ = 0;
};

// Splits at runs of spaces, so leading, trailing and doubled spaces yield no empty words. The
// words are views into the line, valid only as long as its bytes are.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

long number(LineCursor& lines, std::string_view word, long low, long high) {
  long value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be the number: "12x" stops short of the end, and a value too large for a
  // long comes back as an error. Both bounds are allowed values.
  if (error != std::errc() || end != word.data() + word.size() || value < low || value > high) {
    lines.fail("bad number \"" + std::string(word) + "\"");
  }
  return value;
}

// The count leaves out the key itself: "cursor 13 40 hidden" is four words for a count of 3.
// Callers may index up to count without a check of their own.
std::vector<std::string_view> keyed(LineCursor& lines, std::string_view key, std::size_t count) {
  const std::vector<std::string_view> parts = words(lines.next());
  if (parts.size() != count + 1 || parts[0] != key) lines.fail("expected \"" + std::string(key) + " ...\"");
  return parts;
}

}  // namespace

std::string formatScreenFile(const Screen& screen) {
  std::string out;
  // With one-byte glyphs the grids take 3 x 25 x 81 = 6075 bytes; glyphs of several bytes can go
  // past the reserve, and the string then grows.
  out.reserve(8192);
  // A cursor past the last column is written as standing on it, since parseScreenFile refuses a
  // column above kColumns.
  const int column = screen.cursorColumn > kColumns ? kColumns : screen.cursorColumn;
  out += "KIV-SCREEN 1\n";
  out += "cursor " + std::to_string(screen.cursorRow) + " " + std::to_string(column) +
         (screen.cursorVisible ? " shown\n" : " hidden\n");
  out += "colours " + std::to_string(screen.colours.foreground) + " " + std::to_string(screen.colours.background) + "\n";
  out += "beeps " + std::to_string(screen.beeps) + "\n";
  out += "waits " + std::to_string(screen.waits) + "\n";
  out += "text\n";
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kColumns; ++col) out += cp437ToUtf8(screen.at(row, col).character);
    out += '\n';
  }
  out += "foreground\n";
  for (int row = 1; row <= kRows; ++row) {
    // The mask keeps the colour to one digit: 18 is written as 2, the blink going into the
    // background grid.
    for (int col = 1; col <= kColumns; ++col) out += kHexDigits[screen.at(row, col).foreground & 15];
    out += '\n';
  }
  out += "background\n";
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kColumns; ++col) {
      const Cell& cell = screen.at(row, col);
      // A blinking cell on background 6 gives 6 + 8 = 14, the digit e.
      out += kHexDigits[(cell.background & 7) | (cell.blink ? 8 : 0)];
    }
    out += '\n';
  }
  return out;
}

// Fills a local Screen, so a text that fails halfway throws and leaves the caller nothing half
// read.
Screen parseScreenFile(std::string_view text) {
  Screen screen;
  LineCursor lines(text);
  lines.expect("KIV-SCREEN 1");
  auto cursor = keyed(lines, "cursor", 3);
  screen.cursorRow = static_cast<int>(number(lines, cursor[1], 1, kRows));
  screen.cursorColumn = static_cast<int>(number(lines, cursor[2], 1, kColumns));
  if (cursor[3] != "shown" && cursor[3] != "hidden") lines.fail("expected shown or hidden");
  screen.cursorVisible = cursor[3] == "shown";
  auto colours = keyed(lines, "colours", 2);
  screen.colours.foreground = static_cast<int>(number(lines, colours[1], 0, 31));
  screen.colours.background = static_cast<int>(number(lines, colours[2], 0, 15));
  screen.beeps = number(lines, keyed(lines, "beeps", 1)[1], 0, 1L << 40);
  screen.waits = number(lines, keyed(lines, "waits", 1)[1], 0, 1L << 40);
  lines.expect("text");
  for (int row = 1; row <= kRows; ++row) {
    const std::optional<std::u32string> glyphs = decodeUtf8(lines.next());
    // The size counts characters, not bytes, so a row of line-drawing glyphs passes though it is
    // longer than 80 bytes. The empty result is tested first, as it has no size to ask for.
    if (!glyphs || glyphs->size() != kColumns) lines.fail("expected 80 characters of UTF-8");
    for (int col = 1; col <= kColumns; ++col) {
      const std::optional<std::uint8_t> byte = unicodeToCp437((*glyphs)[static_cast<std::size_t>(col - 1)]);
      if (!byte) lines.fail("a character outside code page 437 in column " + std::to_string(col));
      screen.at(row, col).character = *byte;
    }
  }
  // The foreground comes first, as formatScreenFile writes it; both grids have the same shape and
  // differ only in what a digit sets.
  for (const bool foreground : {true, false}) {
    lines.expect(foreground ? "foreground" : "background");
    for (int row = 1; row <= kRows; ++row) {
      const std::string_view digits = lines.next();
      if (digits.size() != kColumns) lines.fail("expected 80 hex digits");
      for (int col = 1; col <= kColumns; ++col) {
        const int value = hexDigitValue(digits[static_cast<std::size_t>(col - 1)], HexCase::kEither);
        if (value < 0) lines.fail("expected 80 hex digits");
        Cell& cell = screen.at(row, col);
        if (foreground) {
          cell.foreground = static_cast<std::uint8_t>(value);
        } else {
          // Takes apart what formatScreenFile joined: e is 14, so background 6 and blinking.
          cell.background = static_cast<std::uint8_t>(value & 7);
          cell.blink = (value & 8) != 0;
        }
      }
    }
  }
  return screen;
}

}  // namespace kiv
