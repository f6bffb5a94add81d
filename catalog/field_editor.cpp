#include "field_editor.h"

#include "capitals.h"

namespace kiv {

TypedCharacter storedInRecord(const Key& key) {
  if (!key.hasCharacter) return {std::nullopt, true};
  return {capitalInCodePage(key.character)};
}

std::optional<std::string> editField(TextConsole& console, const FieldPlace& place, const std::string& initial,
                                     FieldChoices* choices) {
  return editLine(console, LineField{place, place.width, storedInRecord, LineWaits::kEachKey}, initial, choices);
}

}  // namespace kiv
