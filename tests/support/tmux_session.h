// A real terminal for tests: a private tmux server with one window (80 x 25 unless told), keys
// typed with send-keys, and the screen read back with capture-pane, characters and colours.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

namespace kiv::testing {

// One cell as tmux shows it, colours in the PC's numbers (ANSI order mapped back, and a 24-bit
// value mapped back where it is one of the PC's sixteen).
struct ShownCell {
  char32_t character = U' ';
  int foreground = 7;  // 0-15; -1 for the terminal's default, -2 for a 24-bit value not the PC's
  int background = 0;  // 0-7 (8-15 where a 24-bit value is a bright one); -1, -2 as above
  bool blink = false;
  bool bold = false;
  // 0xRRGGBB when the colour came as a 24-bit value (SGR 38;2 / 48;2), -1 otherwise.
  long foregroundRgb = -1;
  long backgroundRgb = -1;
};

class TmuxSession {
 public:
  // Starts the shell command in a new window of the given size. The programs in it find a UTF-8
  // locale (LANG=C.UTF-8, no LC_ALL or LC_CTYPE) and neither COLORTERM nor KIV_COLOURS, so that
  // they get the terminal's palette, unless the command sets them. HOME and XDG_CONFIG_HOME name
  // a folder of the session's own, so that no printer settings of the user's count, and
  // CUPS_SERVER a socket there where no print service answers.
  TmuxSession(const std::string& command, int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys as tmux send-keys takes them ("k", "C-c", "Enter").
  void sendKeys(const std::string& keys);
  // The text typed as it stands, character for character.
  void type(const std::string& text);
  // The pane's text, rows joined by line feeds.
  std::string text();
  // The process id of the shell that runs the command.
  std::string panePid();
  // The terminal device of the pane, which anything may write to.
  std::string paneTty();
  // The pane's rows, parsed from capture-pane -e.
  std::vector<std::vector<ShownCell>> capture();
  // The text of one row (1-based) as UTF-8.
  std::string rowText(int row);
  // Waits up to thirty seconds for the text to appear anywhere on the screen. A text that the
  // screen shows already says nothing of a key just sent: wait for what the key brings.
  bool waitForText(const std::string& text);
  // Whether the main menu stands drawn anew where screen() finds the screen: its title, its lines
  // whole on rows 8-18 with nothing of a module on the rows around them, and the prompt (whose box
  // stays under the modules) saying the text. The prompt alone shows under a module's screen as
  // well.
  bool showsTheMainMenu(const std::string& prompt = kMenuPrompt);
  // Gives the window a new size, as a user dragging its edge would.
  void resize(int columns, int rows);
  // The 80 x 25 cells where the suite puts its screen, in the middle of the window (the rows and
  // columns to spare shared out evenly, an odd one below and to the right), and the cursor on
  // them, in the terms of the scripted console's screen file (a colour left to the terminal's
  // default shows as 'x'), so that the two can be compared with differences().
  ScreenFile screen();
  // The same for 80 x 25 cells that lie this many rows and columns from the window's top-left
  // corner.
  ScreenFile screenAt(int top, int left);
  // What the window shows outside the screen's 80 x 25 cells in the middle (or at the place
  // given): "row,column" of each cell that is not a blank in the terminal's default colours,
  // counted in the window from 1; empty when nothing.
  std::string outsideTheScreen();
  std::string outsideTheScreenAt(int top, int left);
  // Appends every byte the programs send to the terminal from now on to the file, so that a test
  // can count the bells.
  void recordOutput(const std::string& path);

 private:
  std::string tmux(const std::string& arguments);

  // Where the suite puts its screen in the window: the rows and the columns to spare above and
  // to the left of it.
  int screenTop() const { return std::max(rows_ - 25, 0) / 2; }
  int screenLeft() const { return std::max(columns_ - 80, 0) / 2; }

  std::string socket_;
  int columns_;
  int rows_;
  std::string home_;  // removed with the session
};

// Waits up to thirty seconds for the file to hold whole lines (it ends with a line feed). A shell
// makes the file of `echo $? > status.txt` before echo writes to it, so that the file's being
// there says nothing of what it holds.
bool waitForLines(const std::string& path);

// On kiv-i's setup menu: A opens the port box, the letter chooses a port. Each wait is for what
// the key just sent brings: the setup menu itself says "SELECT PRINTER PORT", and the port box
// over it hides its "RETURN TO MAIN MENU" until a port is chosen. True when both came.
bool choosePrinterPort(TmuxSession& tmux, const std::string& letter);

}  // namespace kiv::testing
