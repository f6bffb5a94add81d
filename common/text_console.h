// The 80 x 25 colour text screen and the keyboard, as every module sees them. Rows and columns
// count from 1. Texts are code page 437 bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform_api.h"
#include "screen.h"

namespace kiv {

class TextConsole {
 public:
  TextConsole(Display& display, Keyboard& keyboard);
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  // Sets the current colours (foreground 0-31, background 0-15); nothing on the screen changes.
  // Throws std::out_of_range for numbers outside those ranges.
  void setColour(int foreground, int background);
  void setColour(Colours colours) { setColour(colours.foreground, colours.background); }
  // Throws std::out_of_range outside rows 1-25 and columns 1-80.
  void moveCursor(int row, int column);
  // Writes from the cursor to the right in the current colours; the cursor ends right behind the
  // last character. Characters past column 80 are dropped: the screen never wraps or scrolls.
  void writeText(std::string_view text);
  // As writeText, then the cursor goes to column 1 of the next row (it stays on row 25 there).
  void writeLine(std::string_view text);
  void hideCursor();
  // Shows the cursor as a block on the lower half of the cell.
  void showCursor();
  // Every cell becomes a blank in the current colours; the cursor goes to row 1, column 1.
  void clearScreen();
  void beep();
  // Waits for one key, without echo: "A" for a and A, other characters unchanged, and the empty
  // text for a key without a character. Throws Error (kKeyboard) "no more keys" when input has
  // ended.
  std::string readKeyUpper();
  // Waits for any key and discards it. Throws as readKeyUpper.
  void waitForKey();
  // Reads one key as it comes; the screen is shown first. Throws as readKeyUpper.
  Key readKey();
  // Looks at the next key typed, without waiting for one and without showing the screen: takes
  // it and returns true when `accepts` says so; any other key stays the next one, for the waits
  // that follow or for the next program. Cheap: work may look between two steps of its own.
  // Throws Error when reading fails.
  bool takeTypedKeyIf(bool (*accepts)(const Key&));

  // Reads the next key of a typed line whose first key came through readKey (see line_editor.h):
  // the screen is shown as the echo of what was typed, which is no new key wait. Throws as
  // readKeyUpper.
  Key readLineKey();

  // Lets the display catch up with what was drawn, if anything is still to be sent (called during
  // long work that draws nothing).
  void keepUp() {
    if (screen_.dirty.any()) display_.present(screen_, Moment::kBusy);
  }
  // Shows at once what was drawn, if anything is still to be sent, as an echo is shown: for work
  // that waits on a device between its changes (a slow printer), which the batching of busy
  // changes would leave behind until its next change.
  void showNow() {
    if (screen_.dirty.any()) display_.present(screen_, Moment::kEcho);
  }
  // Hands the screen to the display for the given moment (the frame calls this before exec and
  // at exit).
  void present(Moment moment);
  const Screen& screen() const { return screen_; }

 private:
  void changed();

  Display& display_;
  Keyboard& keyboard_;
  Screen screen_;
};

}  // namespace kiv
