// The four printer port names, the one list of them: a setup line begins with one, the setup
// menu offers them in this order, and the platform maps each to a printer.
#pragma once

#include <array>
#include <string_view>

namespace kiv {

inline constexpr std::array<std::string_view, 4> kPrinterPortNames = {"LPT1", "LPT2", "COM1", "COM2"};

// Compared character for character: "lpt1" is no port.
inline bool isPrinterPortName(std::string_view port) {
  for (std::string_view name : kPrinterPortNames) {
    if (port == name) return true;
  }
  return false;
}

}  // namespace kiv
