// The four printer port names, the one list of them: a setup line begins with one, the setup
// menu offers them in this order, and the platform maps each to a printer.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kiv {

inline constexpr std::array<std::string_view, 4> kPrinterPortNames = {"LPT1", "LPT2", "COM1", "COM2"};

// The place of the port in kPrinterPortNames, or kPrinterPortNames.size() for a name that is no
// port. Compared character for character: "lpt1" is no port.
inline std::size_t printerPortIndex(std::string_view port) {
  std::size_t i = 0;
  while (i < kPrinterPortNames.size() && port != kPrinterPortNames[i]) ++i;
  return i;
}

inline bool isPrinterPortName(std::string_view port) { return printerPortIndex(port) < kPrinterPortNames.size(); }

}  // namespace kiv
