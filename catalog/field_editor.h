// One field of the record editor, typed and edited where it stands in the record box, through the
// suite's line editor.
#pragma once

#include <optional>
#include <string>

#include "line_editor.h"
#include "record_box.h"
#include "text_console.h"

namespace kiv {

// How the record editor stores a typed key: a letter as its capital in code page 437 (so that no
// character the user did not type is changed), every other character as it is; a character that
// the code page does not hold is refused with the bell.
TypedCharacter storedInRecord(const Key& key);

// Edits the text in the field as editLine does (line_editor.h), at most the field's width, with
// the record editor's rule; every key is a key wait. Enter gives the text; Escape gives
// std::nullopt. Throws as readKey.
std::optional<std::string> editField(TextConsole& console, const FieldPlace& place, const std::string& initial,
                                     FieldChoices* choices = nullptr);

}  // namespace kiv
