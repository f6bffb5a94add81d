// The scripted console: keys are the bytes of standard input, and the screen lives in a file
// (KIV_SCREEN_FILE) that is loaded at start and written whenever a key is awaited, before exec
// and at exit. With KIV_SCREEN_HISTORY, every screen of a key wait is also kept there, numbered
// across the whole chain of programs, so a test that types all its keys at once sees each one.
#pragma once

#include <optional>
#include <string>

#include "chain_handoff.h"
#include "key_decoder.h"
#include "platform_api.h"

namespace kiv {

class ScriptedDisplay final : public Display {
 public:
  ScriptedDisplay(std::string screenFile, std::string historyDirectory);
  Screen initialScreen() override;
  void present(Screen& screen, Moment moment) override;

 private:
  std::string screenFile_;
  std::string historyDirectory_;
};

// Keys are the bytes of standard input, code page 437 as they stand. An Escape followed at once
// (within kSequenceMilliseconds) by '[' or 'O' begins an escape sequence, decoded as the
// terminal's are (ESC [ D is Left); an Escape followed by anything else, or by nothing within
// that time, is a lone Escape, so a driver that sends one key and waits for the screen is
// answered. A byte read after a lone Escape is the next key, handed on to the next program as a
// terminal's is (kTypedAheadVariable).
class ScriptedKeyboard final : public Keyboard, private ByteSource {
 public:
  // Reads file descriptor 0 one byte at a time, so keys meant for the next program stay unread.
  std::optional<Key> readKey() override;
  std::optional<Key> pollKey() override { return decoder_.poll(); }

 private:
  std::optional<std::uint8_t> next() override;
  std::optional<std::uint8_t> nextWithin(int milliseconds) override;

  KeyDecoder decoder_{*this, kTypedAheadVariable, TypedText::kCodePage437};
  // Standard input has ended: looking for a key again costs no system call.
  bool ended_ = false;
};

}  // namespace kiv
