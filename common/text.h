// Small text rules of the suite: only the letters a-z have capitals, and only A-Z count as capitals.
#pragma once

#include <string>
#include <string_view>

namespace kiv {

inline bool isCapitalLetter(char c) { return c >= 'A' && c <= 'Z'; }

// The capital of a-z; every other character as it is.
constexpr char upperCaseLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// The small letter of A-Z; every other character as it is.
constexpr char lowerCaseLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The place of a character in the alphabetical lists: 1 for A or a ... 26 for Z or z, so that a
// lower-case letter orders and groups with its capital; 0 for every other character (digits,
// blanks, punctuation, the accented letters of code page 437), which comes before A.
inline int letterRank(char c) {
  const char capital = upperCaseLetter(c);
  return isCapitalLetter(capital) ? capital - 'A' + 1 : 0;
}

// letterRank of the character at index of the text; 0 past its end.
inline int letterRankAt(std::string_view text, std::size_t index) {
  return index < text.size() ? letterRank(text[index]) : 0;
}

// The text without the fill characters (blanks unless told) at its end.
inline std::string_view trimmedRight(std::string_view text, char fill = ' ') {
  while (!text.empty() && text.back() == fill) text.remove_suffix(1);
  return text;
}

// The text cut to the width, or filled out to it with blanks.
inline std::string fittedTo(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The text without the blanks (or the characters told) at either end.
inline std::string_view trimmed(std::string_view text, std::string_view blanks = " ") {
  const std::size_t start = text.find_first_not_of(blanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(blanks) + 1 - start);
}

// The text with a-z raised to A-Z; every other character as it is.
inline std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperCaseLetter(c);
  return out;
}

// The text with A-Z lowered to a-z; every other character as it is (the suite's own spelling of
// a file's name).
inline std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerCaseLetter(c);
  return out;
}

}  // namespace kiv
