#include "line_editor.h"

#include <algorithm>

#include "screen_kit.h"

namespace kiv {
namespace {

// Withdraws the choices when the line ends, also when reading a key throws.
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

// The line on the screen: the text over the mask and, for a field whose text may pass the mask,
// the cells past it as they stood when the line began, put back where the text no longer reaches.
class ShownLine {
 public:
  ShownLine(TextConsole& console, const LineField& field)
      : console_(console),
        place_(field.place),
        room_(static_cast<std::size_t>(kColumns - place_.column + 1)),
        mayPass_(field.longest > place_.width && room_ > place_.width),
        past_(console.screen(), place_.row, place_.column + static_cast<int>(std::min(place_.width, room_)), 1,
              mayPass_ ? static_cast<int>(room_ - place_.width) : 0) {}

  void show(std::string_view text) {
    const std::string_view visible = text.substr(0, std::min(text.size(), room_));
    if (passed_) past_.restore(console_);
    if (visible.size() < place_.width) {
      writeAt(console_, place_.row, place_.column + static_cast<int>(visible.size()),
              std::string(place_.width - visible.size(), '.'), colours::kFrame);
    }
    // The text last, so that the current colours are those that typed characters come in.
    console_.setColour(colours::kValue);
    console_.moveCursor(place_.row, place_.column);
    console_.writeText(visible);
    passed_ = visible.size() > place_.width;
  }
  // The cursor on the cell of the text's next character, or on column 80 past it.
  void placeCursor(std::size_t cursor) {
    console_.moveCursor(place_.row, place_.column + static_cast<int>(std::min(cursor, room_ - 1)));
  }

 private:
  TextConsole& console_;
  FieldPlace place_;
  std::size_t room_;  // the cells from the field's column to column 80
  bool mayPass_;
  SavedCells past_;  // the cells right of the mask, as they stood
  bool passed_ = false;
};

}  // namespace

TypedCharacter characterAsTyped(const Key& key) {
  if (!key.hasCharacter) return {};
  return {std::string(1, static_cast<char>(key.character))};
}

std::optional<std::string> editLine(TextConsole& console, const LineField& field, std::string_view initial,
                                    FieldChoices* choices) {
  const ChoicesShown shown(choices);
  ShownLine line(console, field);
  std::string text(initial.substr(0, std::min(initial.size(), field.longest)));
  std::size_t cursor = text.size();
  auto edited = [&] {
    if (choices != nullptr) choices->dropHighlight();
  };
  for (bool first = true;; first = false) {
    line.show(text);
    if (choices != nullptr) choices->offer(text);
    line.placeCursor(cursor);
    console.showCursor();
    const Key key = first || field.waits == LineWaits::kEachKey ? console.readKey() : console.readLineKey();
    if (field.note != nullptr) field.note->clear();
    if (key.isEnter()) {
      if (choices != nullptr) {
        if (const std::optional<std::string> chosen = choices->highlighted()) {
          text = chosen->substr(0, field.place.width);
        }
      }
      break;
    }
    if (key.isEscape()) {
      if (choices != nullptr && choices->highlighted()) {
        choices->dropHighlight();
        continue;
      }
      console.hideCursor();
      return std::nullopt;
    }
    if (key.isBackspace()) {
      edited();
      if (cursor > 0) text.erase(--cursor, 1);
      continue;
    }
    if ((key.hasCharacter && key.character >= 32) || key.named == NamedKey::kOutsideCodePage) {
      const TypedCharacter typed = field.rule(key);
      if (typed.characters.empty()) {
        if (typed.refused) console.beep();
      } else if (text.size() + typed.characters.size() > field.longest) {
        console.beep();
        continue;
      } else {
        edited();
        text.insert(cursor, typed.characters);
        cursor += typed.characters.size();
      }
      if (!typed.note.empty() && field.note != nullptr) field.note->show(typed.note);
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
      case NamedKey::kPageUp:
      case NamedKey::kPageDown:
      case NamedKey::kNone:
        // Other control codes and keys are no text.
        break;
    }
  }
  console.hideCursor();
  return text;
}

}  // namespace kiv
