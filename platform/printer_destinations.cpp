#include "printer_destinations.h"

#include <array>
#include <cstdlib>
#include <optional>

#include "cp437.h"
#include "error.h"
#include "printer_port_names.h"

namespace kiv {
namespace {

// The devices of the ports, in the order of kPrinterPortNames.
constexpr std::array<const char*, kPrinterPortNames.size()> kDefaultPaths = {"/dev/lp0", "/dev/lp1", "/dev/ttyS0",
                                                                             "/dev/ttyS1"};

// UTF-8 text (a name from the environment or the file system) as code page 437 screen text: a
// control character as its visible escape ("\\e", "\\x07"), a character the code page lacks, or a
// byte of no UTF-8, as "?".
std::string screenText(std::string_view text) {
  std::string out;
  const auto add = [&](char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      std::string character;
      appendUtf8(character, c);
      out += visibleText(character);
    } else {
      out.push_back(static_cast<char>(unicodeToCp437(c).value_or('?')));
    }
  };
  if (const std::optional<std::u32string> decoded = decodeUtf8(text)) {
    for (const char32_t c : *decoded) add(c);
    return out;
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      add(byte);
    } else {
      out.push_back('?');
    }
  }
  return out;
}

}  // namespace

std::string printerPortPath(std::string_view port) {
  for (std::size_t i = 0; i < kPrinterPortNames.size(); ++i) {
    if (port == kPrinterPortNames[i]) {
      // KIV_LPT1 for LPT1, and so on.
      const std::string variable = "KIV_" + std::string(port);
      const char* override = std::getenv(variable.c_str());
      return override != nullptr && *override != '\0' ? override : kDefaultPaths[i];
    }
  }
  return {};
}

PortDestination destinationOf(std::string_view destination) {
  const auto queue = [&](std::string_view kind, std::string_view rest) -> PortDestination {
    if (rest.empty()) return {std::string("THE DEFAULT PRINT QUEUE") + std::string(kind), ""};
    return {std::string("THE PRINT QUEUE") + std::string(kind), screenText(rest)};
  };
  if (destination.starts_with("cups:")) return queue("", destination.substr(5));
  if (destination.starts_with("cups-raw:")) return queue(" FOR RAW BYTES", destination.substr(9));
  if (destination.starts_with("cups-text:")) return queue(" FOR TEXT", destination.substr(10));
  if (destination.starts_with("pdf:")) return {"THE PDF FOLDER", screenText(destination.substr(4))};
  return {"", screenText(destination)};
}

}  // namespace kiv
