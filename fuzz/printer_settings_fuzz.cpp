// The printer settings reader on any file: it never fails; a port it sets leads to a destination
// of screen-safe UTF-8 as the file spells it; and a port set on the printers screen over the same
// text reads back as set, every other port as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cp437.h"
#include "printer_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kiv::PrinterSettings settings = kiv::parsePrinterSettings(text, "/home/u/.config/catalogue-suite/printers");
  for (const std::string& destination : settings.destinations) {
    if (destination.empty()) continue;
    if (text.find(destination) == std::string_view::npos || !kiv::decodeUtf8(destination)) std::abort();
    for (const char c : destination) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    }
  }
  const std::string changed = kiv::withPortSetting(text, "COM1", "pdf:printouts");
  const kiv::PrinterSettings after = kiv::parsePrinterSettings(changed, "");
  if (after.destinationOf("COM1") != "pdf:printouts") std::abort();
  for (const std::string_view port : {"LPT1", "LPT2", "COM2"}) {
    if (after.destinationOf(port) != settings.destinationOf(port)) std::abort();
  }
  if (kiv::parsePrinterSettings(kiv::withPortSetting(text, "COM1", ""), "").destinationOf("COM1") != "") std::abort();
  return 0;
}
