// One field of the record editor, typed and edited where it stands in the record box.
#pragma once

#include <optional>
#include <string>

#include "record_box.h"
#include "text_console.h"

namespace kiv {

// Edits the text in the field, starting with the cursor behind the initial text (cut to the
// field's width). Characters are put in at the cursor as capitals of code page 437; Left, Right,
// Home and End move the cursor within the text, Backspace erases the character before it and
// Delete the one under it. A character when the field is full, or one that the code page does not
// hold, is refused with a beep; other keys do nothing. The field shows the text over its mask
// after every key. Enter gives the text; Escape gives std::nullopt. Throws as readKey.
std::optional<std::string> editField(TextConsole& console, const FieldPlace& place, const std::string& initial);

}  // namespace kiv
