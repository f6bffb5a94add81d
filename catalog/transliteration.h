// Letters that code page 437 lacks, as the catalogue stores them: the nearest letters the code
// page has, as glibc's iconv transliterates into it ("Ł" is "L", "€" is "EUR", "ź" is "z"), so
// that a name typed or imported from a modern source keeps its letters rather than losing them.
// A character with no such form ("日") is refused, with words that say so.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "line_editor.h"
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

// The record editor's word about a character typed that the code page lacks, on its hint row
// (row 21), over what stood there until the next key.
class TypedLetterNote final : public LineNote {
 public:
  explicit TypedLetterNote(TextConsole& console) : console_(console) {}
  TypedLetterNote(const TypedLetterNote&) = delete;
  TypedLetterNote& operator=(const TypedLetterNote&) = delete;

  void show(const std::string& words) override;
  void clear() override;

 private:
  TextConsole& console_;
  std::optional<SavedCells> covered_;  // the row as it stood before the word
};

}  // namespace kiv
