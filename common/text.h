// Small text rules of the suite: only the letters a-z have capitals, and only A-Z count as capitals.
#pragma once

#include <string>
#include <string_view>

namespace kiv {

inline bool isCapitalLetter(char c) { return c >= 'A' && c <= 'Z'; }

// The text with a-z raised to A-Z; every other character as it is.
inline std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace kiv
