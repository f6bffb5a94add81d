// A real terminal for tests: a private tmux server with one 80 x 25 window, keys typed with
// send-keys, and the screen read back with capture-pane, characters and colours.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kiv::testing {

// One cell as tmux shows it, colours in the PC's numbers (ANSI order mapped back).
struct ShownCell {
  char32_t character = U' ';
  int foreground = 7;  // 0-15; -1 for the terminal's default
  int background = 0;  // 0-7; -1 for the terminal's default
  bool blink = false;
  bool bold = false;
};

class TmuxSession {
 public:
  // Starts the shell command in a new window of the given size.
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
  // The pane's rows, parsed from capture-pane -e.
  std::vector<std::vector<ShownCell>> capture();
  // The text of one row (1-based) as UTF-8.
  std::string rowText(int row);
  // Waits up to ten seconds for the text to appear anywhere on the screen.
  bool waitForText(const std::string& text);
  // Appends every byte the programs send to the terminal from now on to the file, so that a test
  // can count the bells.
  void recordOutput(const std::string& path);

 private:
  std::string tmux(const std::string& arguments);

  std::string socket_;
};

// Waits up to ten seconds for the file to exist.
bool waitForFile(const std::string& path);
// Waits up to thirty seconds for the condition to hold.
bool waitUntil(const std::function<bool()>& condition);

}  // namespace kiv::testing
