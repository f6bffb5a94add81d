// One line typed and edited where it stands on the screen, over the dotted mask of its field: the
// record editor's fields and the search module's search text are typed through it, so that the
// same keys edit in both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform_api.h"
#include "record_box.h"
#include "text_console.h"

namespace kiv {

// Texts offered beside a line while it is typed, of which the user may take one (the product
// help list). The line editor tells it the text after every key and hands it Up and Down.
class FieldChoices {
 public:
  virtual ~FieldChoices() = default;
  // Shows the choices for the text as it stands, with the highlight if there is one.
  virtual void offer(std::string_view text) = 0;
  // Down highlights the first choice, then the next; Up the one before, and above the first
  // none. The next offer shows the change.
  virtual void down() = 0;
  virtual void up() = 0;
  // The choice highlighted, if any.
  virtual std::optional<std::string> highlighted() const = 0;
  // No choice is highlighted any more (nothing is redrawn until the next offer).
  virtual void dropHighlight() = 0;
  // The choices leave the screen, which is as it was before the first offer.
  virtual void withdraw() = 0;
};

// What a typed key puts into the text: characters at the cursor (one, or several where a letter
// is stored as a few: "EUR" for the euro sign), or none; a key refused sounds the bell. A note,
// when there is one, says what became of the key until the next one.
struct TypedCharacter {
  std::string characters;  // code page 437
  bool refused = false;
  std::string note;
};

// The one place where a typed key becomes the characters stored in the text, a rule of each
// field. It is given every key with a character from 32 up (127 is Backspace) and every
// NamedKey::kOutsideCodePage; the editing keys and the other control codes never reach it.
using CharacterRule = TypedCharacter (*)(const Key& key);

// The character as it was typed; one that code page 437 does not hold is no text (no bell).
TypedCharacter characterAsTyped(const Key& key);

// Where a field tells the notes of its rule: shown when a key brings one, cleared at the next key.
class LineNote {
 public:
  virtual ~LineNote() = default;
  virtual void show(const std::string& words) = 0;
  // What the note covered stands again; nothing when no note shows.
  virtual void clear() = 0;
};

// How the keys of a line count as key waits (the screen shown and, in the scripted console,
// saved).
enum class LineWaits {
  kEachKey,    // every key is a wait of its own
  kWholeLine,  // the whole line is one wait, when it begins; the keys after it are echoes
};

struct LineField {
  // The text stands from there, over a mask of dots of the place's width.
  FieldPlace place;
  // The most characters the text may hold; a character more is refused with the bell. A text
  // longer than the mask goes on over the cells right of it, as far as column 80 shows.
  std::size_t longest = std::numeric_limits<std::size_t>::max();
  CharacterRule rule = characterAsTyped;
  LineWaits waits = LineWaits::kEachKey;
  // Where the rule's notes go; none are shown without it.
  LineNote* note = nullptr;
};

// Edits the text in the field, starting with the cursor behind the initial text (cut to the
// longest). The initial text stands as it is; the characters that the field's rule makes of the
// keys typed are put in at the cursor. Left, Right, Home and End move the cursor within the
// text, Backspace (8 or 127) erases the character before it and Delete the one under it; other
// keys do nothing. After every key the text stands over the mask in 1/6, the mask's dots in 0/6
// where the text does not reach, the cells past the mask as they stood when the line began, and
// the cursor where the next character goes (column 80 at most). Enter (13 or 10) gives the text;
// Escape gives std::nullopt. The cursor shows while the line is typed and is hidden after it.
//
// With choices, they are offered for the text after every key; Down and Up move their highlight,
// Enter on a highlighted choice gives that choice (cut to the mask's width), Escape with a
// highlight only drops it, and a key that edits the text drops it too. The choices are withdrawn
// when the line ends, however it ends. Throws as TextConsole::readKey.
std::optional<std::string> editLine(TextConsole& console, const LineField& field, std::string_view initial,
                                    FieldChoices* choices = nullptr);

}  // namespace kiv
