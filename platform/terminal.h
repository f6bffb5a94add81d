// The real terminal: owning the tty (raw mode, handed down the chain of programs, restored on
// every way out), the display that writes VT/xterm output in batches, and the keyboard.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "key_decoder.h"
#include "platform_api.h"
#include "send_schedule.h"
#include "terminal_encoder.h"

namespace kiv {

// Owns the terminal on standard input and output. Raw mode belongs to the terminal and survives
// exec, so it stays raw across the chain (a key typed during an exec must not echo). The first
// program of a chain hands the settings it found down through the environment; whichever
// program ends the chain restores those, not a raw snapshot of its own.
class TerminalSession {
 public:
  // Throws Error when standard input or output is not a terminal, or the terminal is smaller
  // than 80 x 25.
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  CursorShape cursorShape() const { return shape_; }
  // Sets the text that puts the terminal back (written by restore and by the signal handlers).
  void setRestoreSequence(const std::string& sequence);
  // Writes the restore sequence and puts back the settings the chain started with. Safe to call
  // more than once.
  void restore() noexcept;
  // True once after the program was suspended and continued: the terminal must be repainted.
  bool takeResumed();

 private:
  CursorShape shape_;
};

class TerminalDisplay final : public Display {
 public:
  explicit TerminalDisplay(TerminalSession& session);
  Screen initialScreen() override;
  void present(Screen& screen, Moment moment) override;

 private:
  void send(const std::string& bytes);

  TerminalSession& session_;
  TerminalEncoder encoder_;
  SendSchedule schedule_;
  std::string out_;
};

class TerminalKeyboard final : public Keyboard, private ByteSource {
 public:
  std::optional<Key> readKey() override;

 private:
  std::optional<std::uint8_t> next() override;
  std::optional<std::uint8_t> nextWithin(int milliseconds) override;

  // A byte read ahead of the next key is handed down to the next program with the environment.
  KeyDecoder decoder_{*this, kTypedAheadVariable};
};

}  // namespace kiv
