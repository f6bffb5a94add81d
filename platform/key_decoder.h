// Turns the bytes a terminal sends into keys. Function and cursor keys arrive as escape
// sequences; each whole sequence is one key without a character, so it can never select a menu
// entry; the editing keys (Left, Right, Home, End, Delete) are told by name (NamedKey). A lone
// Escape is a key of its own. Typed UTF-8 becomes the code page 437 character where there is
// one; a whole character the code page lacks is a key of its own (NamedKey::kOutsideCodePage),
// so that a field can refuse it, while broken UTF-8 is a key without a character or name.
//
// The sequences follow the common grammar: Escape '[' (CSI) or Escape 'O' (SS3), parameter
// bytes, one final byte. Two terminals depart from it: the Linux console sends F1-F5 as
// Escape '[' '[' and a letter, and rxvt ends its Shift-modified keys with '$', which the
// grammar counts as an intermediate byte. The suite has no Alt chords (no menu offers one), so
// Escape followed by anything but '[' or 'O' is the Escape key and then that key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform_api.h"

namespace kiv {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte, waiting as long as it takes; std::nullopt at the end of input.
  virtual std::optional<std::uint8_t> next() = 0;
  // The next byte if one arrives within the time (0: only a byte already there); std::nullopt
  // otherwise.
  virtual std::optional<std::uint8_t> nextWithin(int milliseconds) = 0;
};

// How long the byte after an Escape or a UTF-8 lead byte may take. Longer, and a lone Escape
// would be slow to act.
inline constexpr int kSequenceMilliseconds = 50;
// How long the rest of a started sequence (Escape '[' or Escape 'O' seen) may take. A person
// does not type Escape and '[' within the short time, so those two came from the terminal, and
// the rest is on its way even when a slow or remote line splits it; waiting longer keeps its
// last byte from acting as a typed key.
inline constexpr int kSequenceRestMilliseconds = 500;

// How the bytes that are not part of an escape sequence are read: as UTF-8 (a terminal), or as
// the code page 437 characters they already are (the scripted console).
enum class TypedText { kUtf8, kCodePage437 };

// Decodes one key at a time. A byte read past the end of a key (the letter after a lone Escape,
// the byte that breaks off a UTF-8 character, a control code inside a sequence) is held and is
// the start of the next key, so no typed byte is lost.
class KeyDecoder {
 public:
  // With handDownVariable, the bytes read but not yet taken as keys survive exec: a key looked at
  // and not taken (all its bytes, an arrow's escape sequence or a UTF-8 letter as much as a
  // letter) and a byte held after it. While there are such bytes, that environment variable
  // names them (chain_handoff.h), and a decoder made with the same variable in the next program
  // takes them first.
  explicit KeyDecoder(ByteSource& bytes, const char* handDownVariable = nullptr,
                      TypedText typedText = TypedText::kUtf8);

  // The next key; std::nullopt at the end of input.
  std::optional<Key> next();
  // The next key when its first byte has come already, without taking it: the next call of
  // next() or poll() gives the same key. Waits for nothing but the rest of a key begun, as next()
  // does. std::nullopt when no byte is waiting, or input has ended. A key looked at and not taken
  // is handed on to the next program whole.
  std::optional<Key> poll();

 private:
  Key decode(std::uint8_t first);
  std::optional<std::uint8_t> take();
  std::optional<std::uint8_t> takeWithin(int milliseconds);
  // The byte just taken goes back: it starts the next key.
  void hold(std::uint8_t byte) {
    held_.insert(held_.begin(), static_cast<char>(byte));
    keyBytes_.pop_back();
  }
  Key decodeEscape();
  Key decodeSequence(bool controlSequence);
  Key decodeUtf8(std::uint8_t lead);
  void handDown();

  ByteSource& bytes_;
  const char* handDownVariable_;
  TypedText text_;
  std::string held_;  // bytes read, or handed down, that no key has taken yet, first one first
  bool handedDown_ = false;
  std::string keyBytes_;       // the bytes the key being decoded has taken
  std::optional<Key> looked_;  // the key poll() found, not yet taken
  std::string lookedBytes_;    // its bytes
};

}  // namespace kiv
