// Letters that code page 437 lacks, as the catalogue stores them: the nearest letters the code
// page has, as glibc's iconv transliterates into it ("Ł" is "L", "€" is "EUR", "ź" is "z"), so
// that a name typed or imported from a modern source keeps its letters rather than losing them.
// A character with no such form ("日") is refused, with words that say so.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screen_kit.h"
#include "text_console.h"

namespace kiv {

// What a character becomes in a record.
struct StoredForm {
  std::optional<std::string> bytes;  // code page 437, never a control code; none when refused
  bool exact = false;                // the code page holds the character itself
};

// The character as the catalogue stores it: its own byte when the code page holds it (a
// picture glyph of a control code included, as the screen shows that byte, but for the line
// feed's, which would end the line), else its transliteration. Control characters themselves
// (U+0000-U+001F, U+007F) have no stored form.
// Independent of the user's locale: the transliteration is glibc's for C.UTF-8.
StoredForm storedForm(char32_t character);

// The words for the hint line and an import's report, the character and the stored bytes named
// as the caller shows them: "Ł IS STORED AS L", "日 CANNOT BE STORED IN THIS CATALOGUE".
std::string storedAsWords(std::string_view character, std::string_view stored);
std::string cannotBeStoredWords(std::string_view character);
// The character as the screen can name it, which has no glyph for it: "U+0141".
std::string codePointName(char32_t character);

// A word of the field editor about a character typed that the code page lacks, on the record
// editor's hint row (row 21), over what stood there until the next key.
class TypedLetterNote {
 public:
  explicit TypedLetterNote(TextConsole& console) : console_(console) {}
  TypedLetterNote(const TypedLetterNote&) = delete;
  TypedLetterNote& operator=(const TypedLetterNote&) = delete;

  // Stores the character at the cursor when its stored form (in the editor's capitals) fits in
  // the field, saying what it is stored as when that is not the character itself; otherwise
  // beeps and says why. True when the text changed.
  bool take(char32_t character, std::string& text, std::size_t& cursor, std::size_t width);
  // The row as it stood before the word (called at the next key).
  void clear();

 private:
  void show(const std::string& words);

  TextConsole& console_;
  std::optional<SavedCells> covered_;  // the row as it stood before the word
};

}  // namespace kiv
