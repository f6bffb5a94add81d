#include "key_decoder.h"

#include "cp437.h"

namespace kiv {
namespace {

constexpr Key kNoCharacter{false, 0};

// CSI: parameters and intermediates, then one final byte 0x40-0x7E.
void swallowControlSequence(ByteSource& bytes) {
  for (int i = 0; i < 32; ++i) {
    const std::optional<std::uint8_t> b = bytes.nextWithin(kSequenceMilliseconds);
    if (!b || (*b >= 0x40 && *b <= 0x7E)) return;
  }
}

Key decodeEscape(ByteSource& bytes) {
  const std::optional<std::uint8_t> second = bytes.nextWithin(kSequenceMilliseconds);
  if (!second) return Key{true, 27};
  if (*second == '[') {
    swallowControlSequence(bytes);
  } else if (*second == 'O') {
    bytes.nextWithin(kSequenceMilliseconds);  // SS3: one final byte (F1-F4, keypad)
  }
  // Anything else after Escape is an Alt chord: one key, no character.
  return kNoCharacter;
}

Key decodeUtf8Key(std::uint8_t lead, ByteSource& bytes) {
  int length;
  char32_t c;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07;
  } else {
    return kNoCharacter;  // a stray continuation byte
  }
  for (int k = 1; k < length; ++k) {
    const std::optional<std::uint8_t> b = bytes.nextWithin(kSequenceMilliseconds);
    if (!b || (*b & 0xC0) != 0x80) return kNoCharacter;
    c = (c << 6) | (*b & 0x3F);
  }
  const std::optional<std::uint8_t> byte = unicodeToCp437(c);
  // Only characters beyond ASCII map here; an over-long ASCII form is no character.
  if (!byte || *byte < 0x80) return kNoCharacter;
  return Key{true, *byte};
}

}  // namespace

std::optional<Key> decodeKey(ByteSource& bytes) {
  const std::optional<std::uint8_t> first = bytes.next();
  if (!first) return std::nullopt;
  if (*first == 27) return decodeEscape(bytes);
  if (*first >= 0x80) return decodeUtf8Key(*first, bytes);
  return Key{true, *first};
}

}  // namespace kiv
