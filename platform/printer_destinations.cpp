#include "printer_destinations.h"

#include <array>
#include <cstdlib>
#include <optional>

#include "cp437.h"
#include "error.h"
#include "printer_port_names.h"
#include "system_file_system.h"

namespace kiv {
namespace {

// The devices of the ports, in the order of kPrinterPortNames.
constexpr std::array<const char*, kPrinterPortNames.size()> kDefaultPaths = {"/dev/lp0", "/dev/lp1", "/dev/ttyS0",
                                                                             "/dev/ttyS1"};

// UTF-8 text (a name from the environment, the settings or the file system) as code page 437
// screen text: a control character as its visible escape ("\\e", "\\x07"), a character the code
// page lacks, or a byte of no UTF-8, as "?".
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

std::string defaultDevice(std::string_view port) {
  const std::size_t i = printerPortIndex(port);
  return i < kDefaultPaths.size() ? kDefaultPaths[i] : "";
}

bool deviceIsThere(const std::string& path) {
  FileSystem& fs = processFileSystem(FilePart::kPrinter);
  FileStatus st;
  if (path.empty() || fs.status(path, st) != 0 || st.kind != FileKind::kCharacterDevice) return false;
  // The serial driver makes /dev/ttyS0 to /dev/ttyS3 whether or not a chip is there: only one
  // that opens is a port. The parallel driver makes /dev/lp0 only for a port it found, and opens
  // it whether or not the printer is on.
  const int fd = fs.open(path, Open::kWrite | Open::kNonBlocking | Open::kNoControllingTerminal, 0);
  if (fd < 0) return false;
  fs.close(fd);
  return true;
}

std::string portVariable(std::string_view port) { return "KIV_" + std::string(port); }

std::string portVariableSet(std::string_view port) {
  if (port.empty()) return {};
  const std::string name = portVariable(port);
  const char* value = std::getenv(name.c_str());
  return value != nullptr && *value != '\0' ? name : std::string();
}

std::optional<PortRoute> chosenRouteOf(std::string_view port, const PrinterSettings& settings) {
  if (printerPortIndex(port) == kPrinterPortNames.size()) return PortRoute{};
  const char* variable = std::getenv(portVariable(port).c_str());
  if (variable != nullptr && *variable != '\0') return PortRoute{variable, RouteSource::kVariable};
  if (const std::string& set = settings.destinationOf(port); !set.empty())
    return PortRoute{set, RouteSource::kSettings};
  return std::nullopt;
}

PortRoute routeOf(std::string_view port, const PrinterSettings& settings, const DefaultQueueQuestion& defaultQueue) {
  if (std::optional<PortRoute> chosen = chosenRouteOf(port, settings)) return *chosen;
  const std::string device = defaultDevice(port);
  if (deviceIsThere(device)) return {device, RouteSource::kDefault, DefaultRoute::kDevice};
  if (defaultQueue) {
    if (const std::optional<std::string> queue = defaultQueue()) {
      return {spelledDestination(DestinationKind::kPdfJobs, *queue), RouteSource::kDefault,
              DefaultRoute::kDefaultQueue};
    }
  }
  return {spelledDestination(DestinationKind::kPdfFolder, kDefaultPdfFolder), RouteSource::kDefault,
          DefaultRoute::kPdfFolder};
}

PortDestination destinationOf(std::string_view destination) {
  const DestinationForm form = formOf(destination);
  const auto queue = [&](std::string_view jobs) -> PortDestination {
    if (form.name.empty()) return {"THE DEFAULT PRINT QUEUE" + std::string(jobs), ""};
    return {"THE PRINT QUEUE" + std::string(jobs), screenText(form.name)};
  };
  switch (form.kind) {
    case DestinationKind::kPdfJobs:
      return queue("");
    case DestinationKind::kTextJobs:
      return queue(" FOR TEXT");
    case DestinationKind::kRawJobs:
      return queue(" FOR RAW BYTES");
    case DestinationKind::kPdfFolder:
      return {"THE PDF FOLDER", screenText(form.name)};
    case DestinationKind::kPath:
      break;
  }
  return {"", screenText(destination)};
}

}  // namespace kiv
