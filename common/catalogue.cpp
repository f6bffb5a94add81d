/*
 * Turns a record into its report entry and picks the settings line out of setup.dat.
 */
#include "catalogue.h"

namespace kiv {

void writeCatalogueEntry(OutputFile& out, const CatalogueRecord& record) {
  out.writeLine(record.manufacturer());
  out.writeLine(record.productTypes());
  out.writeLine(record.telephone());
  std::string date(record.catalogueMonth());
  date += ' ';
  date += record.catalogueYear();
  out.writeLine(date);
  out.writeLine("");
}

SetupSettings readSetup(Files& files) {
  files.ensureFileExists("setup.dat");
  LineReader setup = files.openForReading("setup.dat");
  SetupSettings settings;
  std::string_view line;
  while (setup.next(line)) settings.line.assign(line);
  // Closed by hand because a failing close throws here, while the reader's destructor would ignore
  // it.
  setup.close();
  return settings;
}

}  // namespace kiv
