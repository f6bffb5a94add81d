#include "field_editor.h"

#include "capitals.h"
#include "transliteration.h"

namespace kiv {
namespace {

// Withdraws the choices when the field ends, also when reading a key throws.
class ChoicesShown {
 public:
  explicit ChoicesShown(FieldChoices* choices) : choices_(choices) {}
  ~ChoicesShown() {
    if (choices_ != nullptr) choices_->withdraw();
  }
  ChoicesShown(const ChoicesShown&) = delete;
  ChoicesShown& operator=(const ChoicesShown&) = delete;

 private:
  FieldChoices* choices_;
};

}  // namespace

std::optional<std::string> editField(TextConsole& console, const FieldPlace& place, const std::string& initial,
                                     FieldChoices* choices, TypedLetters letters) {
  const ChoicesShown shown(choices);
  TypedLetterNote note(console);
  std::string text = initial.substr(0, place.width);
  std::size_t cursor = text.size();
  auto edited = [&] {
    if (choices != nullptr) choices->dropHighlight();
  };
  for (;;) {
    showRecordField(console, place, text);
    if (choices != nullptr) choices->offer(text);
    console.moveCursor(place.row, place.column + static_cast<int>(cursor));
    console.showCursor();
    const Key key = console.readKey();
    note.clear();
    if (key.hasCharacter) {
      const std::uint8_t c = key.character;
      if (c == 13 || c == 10) {
        if (choices != nullptr) {
          if (const std::optional<std::string> chosen = choices->highlighted()) text = chosen->substr(0, place.width);
        }
        break;
      }
      if (c == 27) {
        if (choices != nullptr && choices->highlighted()) {
          choices->dropHighlight();
          continue;
        }
        console.hideCursor();
        return std::nullopt;
      }
      if (c == 8 || c == 127) {
        edited();
        if (cursor > 0) text.erase(--cursor, 1);
      } else if (c < 32) {
        // Other control codes are no text.
      } else if (text.size() >= place.width) {
        console.beep();
      } else {
        edited();
        text.insert(cursor++, 1, static_cast<char>(letters == TypedLetters::kCapitals ? capitalInCodePage(c) : c));
      }
      continue;
    }
    switch (key.named) {
      case NamedKey::kLeft:
        edited();
        if (cursor > 0) --cursor;
        break;
      case NamedKey::kRight:
        edited();
        if (cursor < text.size()) ++cursor;
        break;
      case NamedKey::kHome:
        edited();
        cursor = 0;
        break;
      case NamedKey::kEnd:
        edited();
        cursor = text.size();
        break;
      case NamedKey::kDelete:
        edited();
        if (cursor < text.size()) text.erase(cursor, 1);
        break;
      case NamedKey::kDown:
        if (choices != nullptr) choices->down();
        break;
      case NamedKey::kUp:
        if (choices != nullptr) choices->up();
        break;
      case NamedKey::kOutsideCodePage:
        if (letters == TypedLetters::kAsTyped) {
          console.beep();
        } else if (note.take(key.codePoint, text, cursor, place.width)) {
          edited();
        }
        break;
      case NamedKey::kPageUp:
      case NamedKey::kPageDown:
      case NamedKey::kNone:
        break;
    }
  }
  console.hideCursor();
  return text;
}

}  // namespace kiv
