// One field of the record editor, typed and edited where it stands in the record box, through the
// suite's line editor.
#pragma once

#include <optional>
#include <string>

#include "line_editor.h"
#include "record_box.h"
#include "text_console.h"

namespace kiv {

// How typed characters go into the text: as the record editor stores names, or as typed, a name
// of a file.
enum class TypedLetters { kCapitals, kAsTyped };

// Edits the text in the field as editLine does (line_editor.h), at most the field's width, with
// the rule the letters name; every key is a key wait, and the rule's notes stand on the record
// editor's hint row until the next key. Enter gives the text; Escape gives std::nullopt. Throws
// as readKey.
std::optional<std::string> editField(TextConsole& console, const FieldPlace& place, const std::string& initial,
                                     FieldChoices* choices = nullptr, TypedLetters letters = TypedLetters::kCapitals);

}  // namespace kiv
