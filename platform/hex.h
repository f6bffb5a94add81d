// Bytes as lower-case hexadecimal text, the form in which a program hands values down the chain
// in the environment (the terminal settings, a key read ahead).
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace kiv {

inline std::string toHex(const void* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 15]);
  }
  return hex;
}

// Fills size bytes from exactly 2 * size lower-case hex digits; false (data unspecified) for any
// other text or a null pointer.
inline bool fromHex(const char* hex, void* data, std::size_t size) {
  if (hex == nullptr || std::strlen(hex) != size * 2) return false;
  auto* bytes = static_cast<unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    int value = 0;
    for (int k = 0; k < 2; ++k) {
      const char c = hex[2 * i + static_cast<std::size_t>(k)];
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else {
        return false;
      }
      value = value * 16 + digit;
    }
    bytes[i] = static_cast<unsigned char>(value);
  }
  return true;
}

}  // namespace kiv
