#include "field_editor.h"

#include "capitals.h"
#include "transliteration.h"

namespace kiv {
namespace {

// How the record editor stores a typed key: a letter as its capital in code page 437 (so that no
// character the user did not type is changed), every other character as it is; a letter the code
// page lacks as its transliteration in capitals (transliteration.h), with a note that says so; a
// character with no such form is refused with the bell and a note.
TypedCharacter storedInRecord(const Key& key) {
  if (key.hasCharacter) return {std::string(1, static_cast<char>(capitalInCodePage(key.character)))};
  const StoredForm form = storedForm(key.codePoint);
  const std::string name = codePointName(key.codePoint);
  if (!form.bytes) return {{}, true, cannotBeStoredWords(name)};
  const std::string stored = capitalsInCodePage(*form.bytes);
  return {stored, false, storedAsWords(name, stored)};
}

// A name of a file: every character of the code page as typed; one it does not hold is refused
// with the bell.
TypedCharacter storedAsTyped(const Key& key) {
  if (!key.hasCharacter) return {{}, true};
  return characterAsTyped(key);
}

}  // namespace

std::optional<std::string> editField(TextConsole& console, const FieldPlace& place, const std::string& initial,
                                     FieldChoices* choices, TypedLetters letters) {
  TypedLetterNote note(console);
  const CharacterRule rule = letters == TypedLetters::kCapitals ? storedInRecord : storedAsTyped;
  return editLine(console, LineField{place, place.width, rule, LineWaits::kEachKey, &note}, initial, choices);
}

}  // namespace kiv
