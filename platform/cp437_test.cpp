/*
 * Tests decodeUtf8 from both sides: first a table of chosen byte strings with their expected
 * results, then a sweep over the code points, where appendUtf8 makes the bytes that decodeUtf8
 * must read back. Longer spellings are built by hand in the sweep, and surrogates must be refused.
 */
#include "cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kiv {
namespace {

TEST(Utf8, DecodesOnlyTheShortestFormOfACharacter) {
  const struct {
    const char* label;
    // A \x escape takes every hex digit after it, so a byte followed by a letter from A to F needs
    // the literal split, as in the row broken by ASCII.
    std::string bytes;
    // nullopt refuses the whole string, even after a good first character; empty input is valid
    // and gives an empty string.
    std::optional<std::u32string> decoded;
  } cases[] = {
      {"empty", "", U""},
      {"ASCII and each length at its edges", "A\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80",
       U"A\x7F\x80\x7FF\x800\xFFFF\x10000"},
      {"the last code point", "\xF4\x8F\xBF\xBF", U"\x10FFFF"},
      {"the code points around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", U"\xD7FF\xE000"},
      {"box drawing of the screen", "\xE2\x95\x94\xE2\x95\x90", U"\x2554\x2550"},
      {"over-long ASCII", "\xC0\x80", std::nullopt},
      {"over-long ASCII from 0xC1", "\xC1\xBF", std::nullopt},
      {"over-long in three bytes", "\xE0\x9F\xBF", std::nullopt},
      {"over-long in four bytes", "\xF0\x8F\xBF\xBF", std::nullopt},
      {"over-long slash", "\xE0\x80\xAF", std::nullopt},
      {"the first surrogate", "\xED\xA0\x80", std::nullopt},
      {"the last surrogate", "\xED\xBF\xBF", std::nullopt},
      {"past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
      {"a lead byte of 0xF5", "\xF5\x80\x80\x80", std::nullopt},
      {"a byte UTF-8 never uses", "a\xFF", std::nullopt},
      {"a stray continuation byte", "a\x80", std::nullopt},
      {"a character cut short at the end", "a\xE2\x95", std::nullopt},
      {"a character broken by ASCII",
       "\xE2\x95"
       "A",
       std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeUtf8(c.bytes), c.decoded) << c.label;
}

// Every character comes back from its UTF-8 form, and every longer form of it is refused, so
// each character has one spelling.
TEST(Utf8, EveryCharacterHasOneSpelling) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string bytes;
    appendUtf8(bytes, c);
    ASSERT_EQ(decodeUtf8(bytes), std::u32string(1, c)) << std::hex << static_cast<unsigned>(c);
    if (c % 97 != 0) continue;
    // The same bits spread over one byte more than needed, up to four.
    for (std::size_t length = bytes.size() + 1; length <= 4; ++length) {
      std::string longer(1, static_cast<char>(length == 2 ? 0xC0 : length == 3 ? 0xE0 : 0xF0));
      for (std::size_t k = length - 1; k > 0; --k)
        longer.push_back(static_cast<char>(0x80 | ((c >> (6 * (k - 1))) & 0x3F)));
      // The lead byte takes the bits left above the continuation bytes: 0x61 in two bytes becomes
      // C1 A1, in three E0 81 A1.
      longer[0] = static_cast<char>(static_cast<unsigned char>(longer[0]) | (c >> (6 * (length - 1))));
      ASSERT_EQ(decodeUtf8(longer), std::nullopt)
          << std::hex << static_cast<unsigned>(c) << " in " << length << " bytes";
    }
  }
  // appendUtf8 must write something for a surrogate here, since empty bytes would decode to an
  // empty string, not nullopt.
  for (char32_t c = 0xD800; c <= 0xDFFF; ++c) {
    std::string bytes;
    appendUtf8(bytes, c);
    ASSERT_EQ(decodeUtf8(bytes), std::nullopt) << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace kiv
