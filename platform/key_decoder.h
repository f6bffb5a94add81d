// Turns the bytes a terminal sends into keys. Function and cursor keys arrive as escape
// sequences; each whole sequence is one key without a character, so it can never select a menu
// entry; the editing keys (Left, Right, Home, End, Delete) are told by name. A lone Escape is a
// key of its own. Typed UTF-8 becomes the code page 437 character where there is one, and a
// character the code page lacks is a key of its own too (NamedKey::kOutsideCodePage).
#pragma once

#include <cstdint>
#include <optional>

#include "platform_api.h"

namespace kiv {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte, waiting as long as it takes; std::nullopt at the end of input.
  virtual std::optional<std::uint8_t> next() = 0;
  // The next byte if one arrives within the time; std::nullopt otherwise.
  virtual std::optional<std::uint8_t> nextWithin(int milliseconds) = 0;
};

// How long the rest of an escape sequence may take to arrive (a slow remote line included).
inline constexpr int kSequenceMilliseconds = 50;

std::optional<Key> decodeKey(ByteSource& bytes);
// The key of an escape sequence whose Escape and introducer ('[' or 'O') were already read: the
// editing keys by name (NamedKey), any other sequence a key without a character.
Key decodeSequence(std::uint8_t introducer, ByteSource& bytes);

}  // namespace kiv
