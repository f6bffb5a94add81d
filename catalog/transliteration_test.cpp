#include "transliteration.h"

#include <gtest/gtest.h>

#include <clocale>

namespace kiv {
namespace {

TEST(Transliteration, LettersTheCodePageLacksBecomeTheirNearestOnes) {
  const struct {
    char32_t character;
    std::optional<std::string> stored;
    bool exact;
  } cases[] = {
      {U'A', "A", true},
      {U'ñ', "\xA4", true},  // the code page's own
      {U'ß', "\xE1", true},
      {U'☺', "\x01", true},         // a picture glyph is its byte, as the screen shows it
      {U'◙', std::nullopt, false},  // but the line feed's would end the line
      {U'Ł', "L", false},
      {U'ź', "z", false},
      {U'€', "EUR", false},
      {U'œ', "oe", false},
      {U'„', ",,", false},
      {U'日', std::nullopt, false},
      {U'\n', std::nullopt, false},  // control characters are no letters
      {U'\x1b', std::nullopt, false},
      {U'\x7f', std::nullopt, false},
  };
  for (const auto& c : cases) {
    const StoredForm form = storedForm(c.character);
    EXPECT_EQ(form.bytes, c.stored) << codePointName(c.character);
    if (form.bytes) {
      EXPECT_EQ(form.exact, c.exact) << codePointName(c.character);
    }
  }
}

// The user's locale changes nothing: the C locale alone would have no form for Ł.
TEST(Transliteration, TheProgramsLocaleChangesNothing) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(storedForm(U'Ł').bytes, "L");
  EXPECT_EQ(storedForm(U'ź').bytes, "z");
}

TEST(Transliteration, Words) {
  EXPECT_EQ(storedAsWords("Ł", "L"), "Ł IS STORED AS L");
  EXPECT_EQ(cannotBeStoredWords("日"), "日 CANNOT BE STORED IN THIS CATALOGUE");
  EXPECT_EQ(codePointName(U'日'), "U+65E5");
  EXPECT_EQ(codePointName(U'\U0001F600'), "U+1F600");
}

}  // namespace
}  // namespace kiv
