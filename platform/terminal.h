// The real terminal: owning the tty (raw mode and the alternate screen, handed down the chain of
// programs, restored on every way out), the display that writes VT/xterm output in batches and
// repaints the whole screen when the window changes, and the keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "chain_handoff.h"
#include "key_decoder.h"
#include "platform_api.h"
#include "send_schedule.h"
#include "terminal_encoder.h"
#include "terminal_shared_screen.h"

namespace kiv {

// Where the screen lies in a window larger than itself.
enum class ScreenPlace {
  kCentred,  // in the middle, as emulators of the old machine show their screen
  kTopLeft,  // in the top-left corner, the window's rest to its right and below
};

// Owns the terminal on standard input and output. Raw mode belongs to the terminal and survives
// exec, so it stays raw across the chain (a key typed during an exec must not echo). The first
// program of a chain hands the settings it found down through the environment and enters the
// terminal's alternate screen; whichever program ends the chain leaves it and restores those
// settings, not a raw snapshot of its own, so the shell gets its screen back as it was. Ctrl-Z
// does the same for the time the program is stopped.
class TerminalSession {
 public:
  // Throws Error when standard input or output is not a terminal, TERM names no terminal that
  // can place the cursor (unset, or "dumb"), KIV_COLOURS names no colour choice or
  // KIV_SCREEN_PLACE no place.
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  CursorShape cursorShape() const { return shape_; }
  ColourMode colourMode() const { return colours_; }
  ScreenPlace screenPlace() const { return place_; }
  // Sets the text that puts the terminal back (written by restore and by the signal handlers).
  void setRestoreSequence(const std::string& sequence);
  // Writes the restore sequence and puts back the settings the chain started with. Safe to call
  // more than once.
  void restore() noexcept;
  // True once after the program was continued from a suspension or the window changed size:
  // the terminal must be repainted.
  bool takeRepaintNeeded();
  // Waits until there is news of that kind, or for the time given.
  void waitForNews(int milliseconds);
  // Readable when there is such news (a key wait watches it besides the keyboard).
  int newsDescriptor() const;
  void drainNews();
  // The window's size; 80 x 25 when the terminal does not tell.
  WindowSize windowSize() const;
  // True for the first program of a chain.
  bool startsChain() const { return startsChain_; }

 private:
  CursorShape shape_;
  ColourMode colours_ = ColourMode::kTerminalPalette;
  ScreenPlace place_ = ScreenPlace::kCentred;
  bool startsChain_ = false;
};

// The colours for KIV_COLOURS and COLORTERM (each null when unset): "exact" the PC's own values,
// "terminal" the terminal's palette; unset or empty, the PC's values where COLORTERM says the
// terminal takes 24-bit colour ("truecolor" or "24bit"). Throws Error for any other setting.
ColourMode chooseColourMode(const char* setting, const char* colorTerm);

// The place for KIV_SCREEN_PLACE (null when unset): "top-left" the window's top-left corner;
// unset, empty or "centre" its middle. Throws Error for any other setting.
ScreenPlace chooseScreenPlace(const char* setting);

// Where the screen goes in a window that holds it. Centred, the rows and columns to spare are
// shared out evenly, an odd one going below and to the right (81 x 26 keeps the corner).
ScreenPlacement placeScreen(WindowSize window, ScreenPlace place);

// For a program that ends before it has set up its console (its folder refused): when a chain
// handed the terminal down (raw, in the alternate screen), puts it back as the chain found it, as
// the program that ends a chain does. Does nothing otherwise, nor when it is no terminal.
void restoreTerminalHandedDown() noexcept;

// The character set of the user's locale (nl_langinfo(CODESET) after setlocale(LC_CTYPE, "")).
// A locale that is not installed here still names its set: "en_GB.UTF-8" means UTF-8.
std::string localeCharacterSet();

// The screen model comes from the chain (SharedScreen) and goes back to it before exec, so the
// whole screen can be repainted: after a return from a suspension and after a resize. The 80 x 25
// screen lies in the middle of a larger window (or its top-left corner, as the session's place
// says), the rest of the window blank in the terminal's own colours: cleared with each whole
// repaint, never written otherwise. While the window is smaller than 80 x 25 a notice asks for
// more room and the program waits (keys stay unread).
class TerminalDisplay final : public Display {
 public:
  explicit TerminalDisplay(TerminalSession& session);
  Screen initialScreen() override;
  void present(Screen& screen, Moment moment) override;
  // Repaints at once if the window changed or the program was continued (during a key wait).
  void catchUp();

 private:
  void paintWhole(Screen& screen);
  WindowSize waitForRoom();
  void send(const std::string& bytes);

  TerminalSession& session_;
  TerminalEncoder encoder_;
  SharedScreen shared_;
  Screen* screen_ = nullptr;   // the console's model, known from the first present on
  ScreenPlacement painted_{};  // where the screen was last painted whole
  SendSchedule schedule_;
  std::string out_;
};

class TerminalKeyboard final : public Keyboard, private ByteSource {
 public:
  // While a key is awaited, news of the window goes to the display at once.
  TerminalKeyboard(TerminalSession& session, TerminalDisplay& display) : session_(session), display_(display) {}
  std::optional<Key> readKey() override;
  std::optional<Key> pollKey() override { return decoder_.poll(); }

 private:
  std::optional<std::uint8_t> next() override;
  std::optional<std::uint8_t> nextWithin(int milliseconds) override;

  TerminalSession& session_;
  TerminalDisplay& display_;
  // A byte read ahead of the next key is handed down to the next program with the environment.
  KeyDecoder decoder_{*this, kTypedAheadVariable};
};

}  // namespace kiv
