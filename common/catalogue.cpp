/*
 * Writes the report entry of a record and reads the last line of setup.dat, which printing and the
 * setup then take differently: an empty line is no port for the one and means defaults for the
 * other.
 */
#include "catalogue.h"

#include "line_scan.h"

namespace kiv {

void writeCatalogueEntry(OutputFile& out, const CatalogueRecord& record) {
  out.writeLine(record.manufacturer());
  out.writeLine(record.productTypes());
  out.writeLine(record.telephone());
  // The blank goes in even when month and year are empty, so that line is then a single blank.
  std::string date(record.catalogueMonth());
  date += ' ';
  date += record.catalogueYear();
  out.writeLine(date);
  out.writeLine("");
}

SetupSettings readSetup(Files& files) {
  files.ensureFileExists("setup.dat");
  std::optional<std::string> last = readLastLine(files, "setup.dat");
  return {.line = last ? std::move(*last) : std::string(), .hasLine = last.has_value()};
}

std::optional<std::string> portToPrintOn(const SetupSettings& setup) {
  if (setup.line.empty()) return std::nullopt;
  return std::string(setup.printerPort());
}

KeptSettings settingsToKeep(const SetupSettings& setup) {
  // Tested before the empty line, because a file without lines has an empty line too and would
  // otherwise be given LPT1 and Y.
  if (!setup.hasLine) return {};
  if (setup.line.empty()) return {"LPT1", "Y"};
  return {std::string(setup.printerPort()), std::string(setup.helpMode())};
}

}  // namespace kiv
