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
// The byte whose glyph is the code point, if there is one.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);
// A printable ASCII character that stands in for the glyph on a terminal whose character set
// lacks it: "+", "-" and "|" for the lines and corners of boxes, "#" for shades and blocks, the
// bare letter for an accented one. Never a control code.
char cp437LookAlike(std::uint8_t byte);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t codePoint);
// Decodes UTF-8 text into code points; std::nullopt for malformed text.
std::optional<std::u32string> decodeUtf8(std::string_view text);

}  // namespace kiv
