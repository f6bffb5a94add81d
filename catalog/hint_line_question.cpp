/*
 * Puts questions and notices on the hint line and turns UTF-8 messages into text for the code page
 * 437 screen. The two hint line functions block until a key answers them.
 */
#include "hint_line_question.h"

#include "cp437.h"
#include "screen_kit.h"
#include "transliteration.h"

namespace kiv {
namespace {

constexpr Colours kNotice{14, 6};

}  // namespace

// Escape counts as no, and keys other than Y, N and Escape beep and leave the question standing.
bool askOnHintLine(TextConsole& console, std::string_view question) {
  showHintLine(console, question, kNotice);
  for (;;) {
    const Key key = console.readKey();
    if (key.isEscape()) return false;
    if (key.hasCharacter && (key.character == 'Y' || key.character == 'y')) return true;
    if (key.hasCharacter && (key.character == 'N' || key.character == 'n')) return false;
    console.beep();
  }
}

void sayOnHintLine(TextConsole& console, const std::string& notice) {
  std::string shown = notice;
  // The longer ending is tried first: a notice 12 characters short of the width has no room for
  // the 16 of the first and takes the 10 of the second. With less than 10 left it stands alone.
  for (const std::string_view key : {" : PRESS ANY KEY", " : ANY KEY"}) {
    if (notice.size() + key.size() <= kHintLineWidth) {
      shown += key;
      break;
    }
  }
  showHintLine(console, shown, kNotice);
  console.beep();
  console.waitForKey();
}

std::string screenText(std::string_view utf8) {
  std::string out;
  const auto emit = [&](char32_t character) {
    const std::optional<std::uint8_t> byte = unicodeToCp437(character);
    // Both tests keep control codes off the screen: a line feed is written as its code point name.
    if (byte && *byte >= 0x20 && character >= 0x20) {
      out += static_cast<char>(*byte);
    } else {
      out += codePointName(character);
    }
  };
  Utf8Decoder decoder;
  bool pending = false;  // a character begun
  for (const char c : utf8) {
    const auto byte = static_cast<std::uint8_t>(c);
    Utf8Decoder::Step step = decoder.take(byte);
    // The bytes C3 41 give "?A": 41 breaks the begun character, then is taken again as a letter.
    if (step == Utf8Decoder::Step::kBroken && pending) {
      out += '?';
      // The byte that broke the character may begin the next one.
      step = decoder.take(byte);
    }
    pending = step == Utf8Decoder::Step::kMore;
    if (step == Utf8Decoder::Step::kCharacter) emit(decoder.codePoint());
    if (step == Utf8Decoder::Step::kBroken || step == Utf8Decoder::Step::kRefused) out += '?';
  }
  // Text that ends inside a character still shows a mark for it.
  if (pending) out += '?';
  return out;
}

}  // namespace kiv
