// Code page 437, the character set of the screen and of every file: each byte's glyph in
// Unicode, and the way back for keys and the scripted console's screen file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

// The Unicode code point of the byte's glyph. Byte 0 shows as a blank; bytes 1-31 and 127 are
// the PC's picture glyphs (27 is "←"), so no byte of a file can act as a terminal control code.
char32_t cp437ToUnicode(std::uint8_t byte);
// The glyph as UTF-8.
std::string_view cp437ToUtf8(std::uint8_t byte);
// Text of code page 437 as UTF-8, each byte as its glyph: appended to out, or as a new string.
void appendCp437AsUtf8(std::string& out, std::string_view cp437);
std::string cp437AsUtf8(std::string_view cp437);
// The byte whose glyph is the code point, if there is one.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);
// A printable ASCII character that stands in for the glyph on a terminal whose character set
// lacks it: "+", "-" and "|" for the lines and corners of boxes, "#" for shades and blocks, the
// bare letter for an accented one. Never a control code.
char cp437LookAlike(std::uint8_t byte);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t codePoint);

// UTF-8 read a byte at a time, strictly: only the shortest form of a code point counts, and a
// surrogate (U+D800-U+DFFF) or a code point past U+10FFFF is no character, so that every
// character has one spelling and nothing reads as a character it only resembles. The keyboard
// (bytes that arrive one by one) and decodeUtf8 both read through it.
class Utf8Decoder {
 public:
  enum class Step {
    kMore,       // the byte began or went on with a character; the next byte is needed
    kCharacter,  // the byte ended a character, now in codePoint()
    kBroken,     // the byte cannot stand here: a byte no character begins with, or another byte
                 // where the rest of a character was due. It is not part of the character, and
                 // the decoder starts afresh.
    kRefused,    // the byte ended a form that is no character (over-long, a surrogate, past
                 // U+10FFFF)
  };
  Step take(std::uint8_t byte);
  char32_t codePoint() const { return codePoint_; }

 private:
  char32_t codePoint_ = 0;
  int length_ = 0;  // the bytes of the character begun, 0 between characters
  int taken_ = 0;
};

// Decodes UTF-8 text into code points (see Utf8Decoder); std::nullopt for malformed text, a
// character cut short at the end included.
std::optional<std::u32string> decodeUtf8(std::string_view text);

}  // namespace kiv
