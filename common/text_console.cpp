/*
 * Keeps a text screen in memory and passes it to a display as it changes. Writing, clearing and
 * beeping alter the model and then present it as busy work through `changed`; colour, cursor
 * position and cursor visibility alter only the model, so they reach the display with the next
 * present. Key reads that wait present the screen first, so that the user sees what the key
 * answers, and turn the end of input into an Error.
 */
#include "text_console.h"

#include <stdexcept>

#include "error.h"
#include "text.h"

namespace kiv {

// Both devices are held by reference and must outlive the console.
TextConsole::TextConsole(Display& display, Keyboard& keyboard)
    : display_(display), keyboard_(keyboard), screen_(display.initialScreen()) {}

void TextConsole::setColour(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    throw std::out_of_range("colour out of range: " + std::to_string(foreground) + "/" +
                            std::to_string(background));
  }
  screen_.colours = {foreground, background};
}

void TextConsole::moveCursor(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    throw std::out_of_range("cursor position out of range: " + std::to_string(row) + "," +
                            std::to_string(column));
  }
  screen_.cursorRow = row;
  screen_.cursorColumn = column;
}

void TextConsole::writeText(std::string_view text) {
  int column = screen_.cursorColumn;
  const int row = screen_.cursorRow;
  // The colours are the same for every character: styled once (a figure is written per line).
  Cell cell = styledCell(' ', screen_.colours);
  for (char c : text) {
    // From column 78, "ABCDE" fills 78 to 80 and leaves the cursor at 81, a column `moveCursor`
    // refuses. Further text is then dropped until the cursor is moved.
    if (column > kColumns) break;
    const int i = Screen::index(row, column);
    cell.character = static_cast<std::uint8_t>(c);
    screen_.cells[i] = cell;
    screen_.dirty.set(i);
    ++column;
  }
  screen_.cursorColumn = column;
  changed();
}

// The present happens inside `writeText`, before the cursor moves to the next row.
void TextConsole::writeLine(std::string_view text) {
  writeText(text);
  screen_.cursorColumn = 1;
  if (screen_.cursorRow < kRows) ++screen_.cursorRow;
}

void TextConsole::hideCursor() {
  screen_.cursorVisible = false;
  screen_.cursorVisibilitySet = true;
}

void TextConsole::showCursor() {
  screen_.cursorVisible = true;
  screen_.cursorVisibilitySet = true;
}

void TextConsole::clearScreen() {
  const Cell blank = styledCell(' ', screen_.colours);
  screen_.cells.fill(blank);
  screen_.dirty.set();
  screen_.cursorRow = 1;
  screen_.cursorColumn = 1;
  changed();
}

void TextConsole::beep() {
  ++screen_.beeps;
  changed();
}

Key TextConsole::readKey() {
  ++screen_.waits;
  display_.present(screen_, Moment::kWait);
  const std::optional<Key> key = keyboard_.readKey();
  if (!key) throw Error(ErrorKind::kKeyboard, "no more keys");
  return *key;
}

// Polling leaves the key in place, so a refused one is still there for `readKey`; only an accepted
// one is consumed.
bool TextConsole::takeTypedKeyIf(bool (*accepts)(const Key&)) {
  const std::optional<Key> key = keyboard_.pollKey();
  if (!key || !accepts(*key)) return false;
  keyboard_.readKey();
  return true;
}

std::string TextConsole::readKeyUpper() {
  const Key key = readKey();
  if (!key.hasCharacter) return {};
  return upperCase(std::string(1, static_cast<char>(key.character)));
}

void TextConsole::waitForKey() { readKey(); }

Key TextConsole::readLineKey() {
  display_.present(screen_, Moment::kEcho);
  const std::optional<Key> key = keyboard_.readKey();
  if (!key) throw Error(ErrorKind::kKeyboard, "no more keys");
  return *key;
}

void TextConsole::present(Moment moment) { display_.present(screen_, moment); }

void TextConsole::changed() { display_.present(screen_, Moment::kBusy); }

}  // namespace kiv
