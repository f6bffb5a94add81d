/*
 * Turns typed text into a field's stored value or a refusal, touching neither screen nor file.
 * Both readers drop trailing blanks, then take an empty text as the unknown value, so a blank
 * field is no error. Callers test the value first; the refusal is empty when there is one.
 */
#include "record_values.h"

#include <vector>

#include "capitals.h"
#include "catalogue.h"
#include "text.h"

namespace kiv {
namespace {

bool allDigits(std::string_view text) { return text.find_first_not_of("0123456789") == std::string_view::npos; }

}  // namespace

FieldReading readMonth(std::string_view typed) {
  const std::string text = capitalsInCodePage(trimmedRight(typed));
  if (text.empty() || text.find_first_not_of('?') == std::string::npos) return {std::string(kNoMonth), ""};
  // Two digits at most keep stoi in range: "07" is month 7, while "012" falls through to the names
  // and is refused there.
  if (allDigits(text) && text.size() <= 2) {
    const int number = std::stoi(text);
    if (number >= 1 && number <= 12) return {std::string(kMonthWords[number - 1]), ""};
    return {std::nullopt, "THERE IS NO MONTH " + text};
  }
  std::vector<std::string> names;
  std::optional<std::string> found;
  for (const std::string_view word : kMonthWords) {
    const std::string name(trimmedRight(word, '.'));
    // The name has lost its dots, so a stored word that still has them matches by the second test.
    if (name.compare(0, text.size(), text) == 0 || text == word) {
      found = std::string(word);
      names.push_back(name);
    }
  }
  if (names.size() == 1) return {found, ""};
  if (names.empty()) return {std::nullopt, "NO MONTH IS CALLED " + text};
  // "JU" is June or July.
  std::string either = names.front();
  // "J" gives "JANUARY, JUNE OR JULY".
  for (std::size_t i = 1; i < names.size(); ++i) either += (i + 1 == names.size() ? " OR " : ", ") + names[i];
  return {std::nullopt, text + " COULD BE " + either, true};
}

FieldReading readYear(std::string_view typed) {
  const std::string text(trimmedRight(typed));
  if (text.empty() || text == "?" || text == kNoYear) return {std::string(kNoYear), ""};
  // Digits alone are not enough: "99" is refused.
  if (text.size() == 4 && allDigits(text)) return {text, ""};
  return {std::nullopt, text + " IS NO YEAR"};
}

}  // namespace kiv
