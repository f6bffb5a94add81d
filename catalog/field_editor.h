// One field of the record editor, typed and edited where it stands in the record box.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "record_box.h"
#include "text_console.h"

namespace kiv {

// Texts offered beside a field while it is typed, of which the user may take one (the product
// help list). The field editor tells it the text after every key and hands it Up and Down.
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

// How typed characters go into the text: as the record editor stores names, in the capitals of
// code page 437 with the letters the code page lacks transliterated (transliteration.h); or as
// typed, a name of a file.
enum class TypedLetters { kCapitals, kAsTyped };

// Edits the text in the field, starting with the cursor behind the initial text (cut to the
// field's width). The initial text stands as it is; characters typed are put in at the cursor as
// the letters say, so that no character the user did not type is changed. Left, Right,
// Home and End move the cursor within the text, Backspace erases the character before it and
// Delete the one under it. A character when the field is full, or one that the code page does not
// hold and (in capitals) that has no transliteration that fits, is refused with a beep; other keys
// do nothing. The field shows the text over its mask
// after every key. Enter gives the text; Escape gives std::nullopt.
//
// With choices, they are offered for the text after every key; Down and Up move their highlight,
// Enter on a highlighted choice gives that choice (cut to the field's width), Escape with a
// highlight only drops it, and a key that edits the text drops it too. The choices are withdrawn
// when the field ends, however it ends. Throws as readKey.
std::optional<std::string> editField(TextConsole& console, const FieldPlace& place, const std::string& initial,
                                     FieldChoices* choices = nullptr, TypedLetters letters = TypedLetters::kCapitals);

}  // namespace kiv
