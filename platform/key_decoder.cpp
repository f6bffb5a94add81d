#include "key_decoder.h"

#include <string>

#include "cp437.h"

namespace kiv {
namespace {

constexpr Key kNoCharacter{false, 0};

constexpr Key named(NamedKey name) { return Key{false, 0, name}; }

// CSI: parameters and intermediates, then one final byte 0x40-0x7E. The editing keys are named:
// xterm and tmux send ESC [ D / C / H / F, the Linux console and rxvt ESC [ 1 ~ / 4 ~ (and
// 7 ~ / 8 ~) for Home and End, and all of them ESC [ 3 ~ for Delete.
Key decodeControlSequence(ByteSource& bytes) {
  std::string body;
  for (int i = 0; i < 32; ++i) {
    const std::optional<std::uint8_t> b = bytes.nextWithin(kSequenceMilliseconds);
    if (!b) return kNoCharacter;
    body.push_back(static_cast<char>(*b));
    if (*b >= 0x40 && *b <= 0x7E) break;
  }
  if (body == "D") return named(NamedKey::kLeft);
  if (body == "C") return named(NamedKey::kRight);
  if (body == "H" || body == "1~" || body == "7~") return named(NamedKey::kHome);
  if (body == "F" || body == "4~" || body == "8~") return named(NamedKey::kEnd);
  if (body == "3~") return named(NamedKey::kDelete);
  return kNoCharacter;
}

// SS3: one final byte (F1-F4, the keypad, and the cursor keys of a terminal in application mode).
Key decodeSingleShift(ByteSource& bytes) {
  const std::optional<std::uint8_t> b = bytes.nextWithin(kSequenceMilliseconds);
  if (b == 'D') return named(NamedKey::kLeft);
  if (b == 'C') return named(NamedKey::kRight);
  if (b == 'H') return named(NamedKey::kHome);
  if (b == 'F') return named(NamedKey::kEnd);
  return kNoCharacter;
}

Key decodeEscape(ByteSource& bytes) {
  const std::optional<std::uint8_t> second = bytes.nextWithin(kSequenceMilliseconds);
  if (!second) return Key{true, 27};
  if (*second == '[' || *second == 'O') return decodeSequence(*second, bytes);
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
  // A whole character that the code page lacks is told apart, so that a field can refuse it.
  if (!byte) return named(NamedKey::kOutsideCodePage);
  // Only characters beyond ASCII map here; an over-long ASCII form is no character.
  if (*byte < 0x80) return kNoCharacter;
  return Key{true, *byte};
}

}  // namespace

Key decodeSequence(std::uint8_t introducer, ByteSource& bytes) {
  return introducer == '[' ? decodeControlSequence(bytes) : decodeSingleShift(bytes);
}

std::optional<Key> decodeKey(ByteSource& bytes) {
  const std::optional<std::uint8_t> first = bytes.next();
  if (!first) return std::nullopt;
  if (*first == 27) return decodeEscape(bytes);
  if (*first >= 0x80) return decodeUtf8Key(*first, bytes);
  return Key{true, *first};
}

}  // namespace kiv
