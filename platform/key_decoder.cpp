#include "key_decoder.h"

#include <cstdlib>
#include <string_view>

#include "chain_handoff.h"
#include "cp437.h"

namespace kiv {
namespace {

constexpr Key kNoCharacter{false, 0};
constexpr Key kEscape{true, 27};
// Longer than any sequence a terminal sends for a key; a run of parameters past it ends there.
constexpr int kLongestSequence = 32;

bool isFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool isParameterByte(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediateByte(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }

constexpr Key named(NamedKey name) { return Key{false, 0, name}; }

// The named keys among the sequences, by the bytes after Escape '[' or Escape 'O': xterm, tmux,
// screen and rxvt send the arrows as ESC [ A / B / C / D, xterm Home and End as ESC [ H / F, the
// Linux console, tmux and screen as ESC [ 1 ~ / 4 ~, rxvt as ESC [ 7 ~ / 8 ~, all of them Delete
// as ESC [ 3 ~ and Page Up and Page Down as ESC [ 5 ~ / 6 ~, and xterm, tmux and screen with
// application cursor keys ESC O A / B / C / D / H / F.
// The same keys with a modifier (ESC [ 1 ; 5 D) have no name: no field acts on them.
struct NamedSequence {
  bool controlSequence;
  std::string_view body;
  NamedKey name;
};
constexpr NamedSequence kNamedSequences[] = {
    {true, "D", NamedKey::kLeft},      {true, "C", NamedKey::kRight}, {true, "H", NamedKey::kHome},
    {true, "F", NamedKey::kEnd},       {true, "1~", NamedKey::kHome}, {true, "4~", NamedKey::kEnd},
    {true, "7~", NamedKey::kHome},     {true, "8~", NamedKey::kEnd},  {true, "3~", NamedKey::kDelete},
    {true, "A", NamedKey::kUp},        {true, "B", NamedKey::kDown},  {true, "5~", NamedKey::kPageUp},
    {true, "6~", NamedKey::kPageDown}, {false, "D", NamedKey::kLeft}, {false, "C", NamedKey::kRight},
    {false, "H", NamedKey::kHome},     {false, "F", NamedKey::kEnd},  {false, "A", NamedKey::kUp},
    {false, "B", NamedKey::kDown},
};

// A whole sequence: an editing key by its name, any other a key without a character.
Key sequenceKey(bool controlSequence, std::string_view body) {
  for (const NamedSequence& n : kNamedSequences) {
    if (n.controlSequence == controlSequence && n.body == body) return named(n.name);
  }
  return kNoCharacter;
}

}  // namespace

KeyDecoder::KeyDecoder(ByteSource& bytes, const char* handDownVariable, TypedText typedText)
    : bytes_(bytes), handDownVariable_(handDownVariable), text_(typedText) {
  if (handDownVariable_ == nullptr) return;
  held_ = receiveTypedAhead(handDownVariable_);
  handedDown_ = !held_.empty();
}

std::optional<Key> KeyDecoder::next() {
  if (looked_) {
    const Key key = *looked_;
    looked_.reset();
    lookedBytes_.clear();
    handDown();
    return key;
  }
  const std::optional<std::uint8_t> first = take();
  if (!first) {
    handDown();
    return std::nullopt;
  }
  const Key key = decode(*first);
  handDown();
  return key;
}

std::optional<Key> KeyDecoder::poll() {
  if (looked_) return looked_;
  const std::optional<std::uint8_t> first = !held_.empty() ? take() : bytes_.nextWithin(0);
  if (!first) return std::nullopt;
  looked_ = decode(*first);
  lookedBytes_ = keyBytes_;
  handDown();
  return looked_;
}

Key KeyDecoder::decode(std::uint8_t first) {
  keyBytes_.assign(1, static_cast<char>(first));
  const Key key{true, first};
  if (key.isEscape()) return decodeEscape();
  if (first >= 0x80 && text_ == TypedText::kUtf8) return decodeUtf8(first);
  return key;
}

std::optional<std::uint8_t> KeyDecoder::take() {
  if (!held_.empty()) {
    const auto b = static_cast<std::uint8_t>(held_.front());
    held_.erase(0, 1);
    keyBytes_.push_back(static_cast<char>(b));
    return b;
  }
  const std::optional<std::uint8_t> b = bytes_.next();
  if (b) keyBytes_.push_back(static_cast<char>(*b));
  return b;
}

std::optional<std::uint8_t> KeyDecoder::takeWithin(int milliseconds) {
  if (!held_.empty()) return take();
  const std::optional<std::uint8_t> b = bytes_.nextWithin(milliseconds);
  if (b) keyBytes_.push_back(static_cast<char>(*b));
  return b;
}

Key KeyDecoder::decodeEscape() {
  const std::optional<std::uint8_t> second = takeWithin(kSequenceMilliseconds);
  if (!second) return kEscape;
  if (*second == '[') return decodeSequence(true);
  if (*second == 'O') return decodeSequence(false);
  // No Alt chords: the Escape key, then the key typed right after it.
  hold(*second);
  return kEscape;
}

// After Escape '[' (a control sequence) or Escape 'O' (SS3). A sequence cut short by the time
// limit is one key all the same; a byte no sequence holds (a control code, a UTF-8 byte, an
// Escape) ends it and is held as the next key.
Key KeyDecoder::decodeSequence(bool controlSequence) {
  char body[kLongestSequence];
  for (int length = 0; length < kLongestSequence; ++length) {
    const std::optional<std::uint8_t> b = takeWithin(kSequenceRestMilliseconds);
    if (!b) return kNoCharacter;
    body[length] = static_cast<char>(*b);
    if (controlSequence && length == 0 && *b == '[') {
      // The Linux console: F1-F5 are Escape '[' '[' 'A' ... 'E'.
      const std::optional<std::uint8_t> letter = takeWithin(kSequenceRestMilliseconds);
      if (letter && !isFinalByte(*letter)) hold(*letter);
      return kNoCharacter;
    }
    if (isFinalByte(*b)) return sequenceKey(controlSequence, std::string_view(body, length + 1));
    // rxvt: Shift with a key ends in '$' (Escape '[' '2' '3' '$' is Shift-F11).
    if (controlSequence && *b == '$') return kNoCharacter;
    if (isParameterByte(*b)) continue;
    // Intermediate bytes belong to control sequences; after SS3 the one byte is the key.
    if (isIntermediateByte(*b)) {
      if (controlSequence) continue;
      return kNoCharacter;
    }
    hold(*b);
    return kNoCharacter;
  }
  return kNoCharacter;
}

Key KeyDecoder::decodeUtf8(std::uint8_t lead) {
  Utf8Decoder decoder;
  // A stray continuation byte, or a byte UTF-8 never uses, is a key of its own.
  if (decoder.take(lead) != Utf8Decoder::Step::kMore) return kNoCharacter;
  for (;;) {
    const std::optional<std::uint8_t> b = takeWithin(kSequenceMilliseconds);
    if (!b) return kNoCharacter;
    switch (decoder.take(*b)) {
      case Utf8Decoder::Step::kMore:
        continue;
      case Utf8Decoder::Step::kBroken:
        // A broken character is refused rather than read as a code page 437 byte, which would
        // put a character nobody typed into a record; the byte that broke it is a key of its own.
        hold(*b);
        return kNoCharacter;
      case Utf8Decoder::Step::kRefused:
        // An over-long form, a surrogate or a code point past U+10FFFF is broken UTF-8 as well,
        // not a character outside the code page.
        return kNoCharacter;
      case Utf8Decoder::Step::kCharacter:
        break;
    }
    break;
  }
  const std::optional<std::uint8_t> byte = unicodeToCp437(decoder.codePoint());
  // A whole character that the code page lacks is told apart, so that a field can refuse it.
  if (!byte) {
    Key outside = named(NamedKey::kOutsideCodePage);
    outside.codePoint = decoder.codePoint();
    return outside;
  }
  // Only characters beyond ASCII map here (the code page's pictures for its control codes would
  // be read as those codes).
  if (*byte < 0x80) return kNoCharacter;
  return Key{true, *byte};
}

void KeyDecoder::handDown() {
  if (handDownVariable_ == nullptr) return;
  // In the order typed: a key looked at but not taken, then what was read past it.
  const std::string pending = looked_ ? lookedBytes_ + held_ : held_;
  if (!pending.empty() || handedDown_) handDownTypedAhead(handDownVariable_, pending);
  handedDown_ = !pending.empty();
}

}  // namespace kiv
