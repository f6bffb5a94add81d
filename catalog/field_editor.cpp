#include "field_editor.h"

#include "capitals.h"
#include "transliteration.h"

namespace kiv {

TypedCharacter storedInRecord(const Key& key) {
  if (key.hasCharacter) return {std::string(1, static_cast<char>(capitalInCodePage(key.character)))};
  const StoredForm form = storedForm(key.codePoint);
  const std::string name = codePointName(key.codePoint);
  if (!form.bytes) return {{}, true, cannotBeStoredWords(name)};
  const std::string stored = capitalsInCodePage(*form.bytes);
  return {stored, false, storedAsWords(name, stored)};
}

TypedCharacter storedAsTyped(const Key& key) {
  if (!key.hasCharacter) return {{}, true};
  return {std::string(1, static_cast<char>(key.character))};
}

std::optional<std::string> editField(TextConsole& console, const FieldPlace& place, const std::string& initial,
                                     FieldChoices* choices, TypedLetters letters) {
  TypedLetterNote note(console);
  const CharacterRule rule = letters == TypedLetters::kCapitals ? storedInRecord : storedAsTyped;
  return editLine(console, LineField{place, place.width, rule, LineWaits::kEachKey, &note}, initial, choices);
}

}  // namespace kiv
