#include "field_editor.h"

#include "capitals.h"

namespace kiv {

std::optional<std::string> editField(TextConsole& console, const FieldPlace& place, const std::string& initial) {
  std::string text = capitalsInCodePage(initial.substr(0, place.width));
  std::size_t cursor = text.size();
  for (;;) {
    showRecordField(console, place, text);
    console.moveCursor(place.row, place.column + static_cast<int>(cursor));
    console.showCursor();
    const Key key = console.readKey();
    if (key.hasCharacter) {
      const std::uint8_t c = key.character;
      if (c == 13 || c == 10) break;
      if (c == 27) {
        console.hideCursor();
        return std::nullopt;
      }
      if (c == 8 || c == 127) {
        if (cursor > 0) text.erase(--cursor, 1);
      } else if (c < 32) {
        // Other control codes are no text.
      } else if (text.size() >= place.width) {
        console.beep();
      } else {
        text.insert(cursor++, 1, static_cast<char>(capitalInCodePage(c)));
      }
      continue;
    }
    switch (key.named) {
      case NamedKey::kLeft:
        if (cursor > 0) --cursor;
        break;
      case NamedKey::kRight:
        if (cursor < text.size()) ++cursor;
        break;
      case NamedKey::kHome:
        cursor = 0;
        break;
      case NamedKey::kEnd:
        cursor = text.size();
        break;
      case NamedKey::kDelete:
        if (cursor < text.size()) text.erase(cursor, 1);
        break;
      case NamedKey::kOutsideCodePage:
        console.beep();
        break;
      case NamedKey::kNone:
        break;
    }
  }
  console.hideCursor();
  return text;
}

}  // namespace kiv
