// The screen model handed down a chain of programs on a terminal. A terminal's contents cannot
// be read back, so the first program of a chain keeps the model in a memory file whose
// descriptor stays open across exec and is named in KIV_TERMINAL_SCREEN; every program loads
// it at start and stores it before it starts the next one. So any program can repaint the whole
// screen, cells that earlier programs drew included. The file is read and written, never mapped:
// one cut short under a running program (by anyone holding the descriptor) is only a stale screen.
#pragma once

#include "file_system.h"
#include "screen.h"

namespace kiv {

struct WindowSize {
  int columns = 0;
  int rows = 0;

  bool holdsScreen() const { return columns >= kColumns && rows >= kRows; }
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// Where the screen was painted whole: the window's size, and the rows above the screen and the
// columns to its left there.
struct ScreenPlacement {
  WindowSize window;
  int top = 0;
  int left = 0;

  friend bool operator==(const ScreenPlacement&, const ScreenPlacement&) = default;
};

class SharedScreen {
 public:
  // With startChain, makes a new memory file holding a blank screen and names it in the
  // environment for the programs this one starts; otherwise opens the one the chain handed
  // down. When the system gives no memory file, or the one named is not a screen of this
  // suite, the model stays in this program alone (inherited() is false): nothing fails.
  explicit SharedScreen(bool startChain);
  ~SharedScreen();
  SharedScreen(const SharedScreen&) = delete;
  SharedScreen& operator=(const SharedScreen&) = delete;

  // True when the screen came from the program before this one.
  bool inherited() const { return inherited_; }
  // The screen as the chain left it: cells, cursor, current colours (a blank screen for a new
  // chain). The beeps and waits are this program's own and start at 0.
  Screen load() const;
  // Where the screen was last painted whole (a window of 0 x 0 when unknown).
  ScreenPlacement paintedAt() const;
  // Keeps the screen and where it was painted, for the next program.
  void store(const Screen& screen, ScreenPlacement paintedAt);

 private:
  struct Layout;
  // The model as this program has it; the memory file gets a copy at each store.
  Layout* layout_ = nullptr;
  FileSystem& fs_;
  int fd_ = -1;  // the memory file, or -1 when the model stays in this program
  bool inherited_ = false;
};

}  // namespace kiv
