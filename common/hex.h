// Bytes as lower-case hexadecimal text: the form in which a program hands values down the chain
// in the environment (the terminal settings, a key read ahead, the menu's notice), and in which
// the screen file gives colours and the undo journal its digests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kiv {

inline constexpr char kHexDigits[] = "0123456789abcdef";

// Appends the byte's two digits.
inline void appendHex(std::string& out, unsigned char byte) {
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 15]);
}

inline std::string toHex(const void* data, std::size_t size) {
  std::string hex;
  hex.reserve(2 * size);
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) appendHex(hex, bytes[i]);
  return hex;
}

// Which digits a reading takes: a value handed down the chain is the suite's own, written in
// lower case, and anything else in its place is no value of the suite's; a file that a person
// may have written (the screen file, the undo journal) may have capitals.
enum class HexCase { kLowerOnly, kEither };

// The value of a digit, 0 to 15; -1 for any other character.
inline int hexDigitValue(char c, HexCase digits = HexCase::kLowerOnly) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (digits == HexCase::kEither && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Fills size bytes from exactly 2 * size digits; false (data unspecified) for any other text.
inline bool fromHex(std::string_view hex, void* data, std::size_t size, HexCase digits = HexCase::kLowerOnly) {
  if (hex.size() != size * 2) return false;
  auto* bytes = static_cast<unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    const int high = hexDigitValue(hex[2 * i], digits);
    const int low = hexDigitValue(hex[2 * i + 1], digits);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return true;
}
// The same for a value of the environment; false for none (a null pointer).
inline bool fromHex(const char* hex, void* data, std::size_t size) {
  return hex != nullptr && fromHex(std::string_view(hex), data, size);
}

}  // namespace kiv
