/*
 * Checks how a line of catalog.dat splits into fields, how a record is written to a report, and
 * how the last line of setup.dat is understood. The file tests go through Files and the system's
 * file system, with a ScratchDirectory to place the input and look at the result.
 */
#include "catalogue.h"

#include <gtest/gtest.h>

#include "scratch_directory.h"
#include "system_file_system.h"

namespace kiv {
namespace {

using testing::ScratchDirectory;

// Every field is filled to its full width, 35 + 35 + 15 + 9 + 4 = 98 characters, so the trailing
// blanks count in the comparisons below.
const std::string kFull =
    "ACME ENGINEERING LTD               VALVES, PUMPS                      0121 496 0000  MARCH....1994";

TEST(CatalogueRecord, FieldsStandAtTheirPlacesAndShortLinesGiveShortFields) {
  const CatalogueRecord full(kFull);
  EXPECT_EQ(full.manufacturer(), "ACME ENGINEERING LTD               ");
  EXPECT_EQ(full.productTypes(), "VALVES, PUMPS                      ");
  EXPECT_EQ(full.telephone(), "0121 496 0000  ");
  EXPECT_EQ(full.catalogueMonth(), "MARCH....");
  EXPECT_EQ(full.catalogueYear(), "1994");

  // The cut falls inside the product types, which start at 35 and keep 60 - 35 = 25 characters.
  // The telephone would start at 70, past the end, so it and the fields after it are empty.
  const std::string sixty = kFull.substr(0, 60);
  const CatalogueRecord short60(sixty);
  EXPECT_EQ(short60.manufacturer().size(), 35u);
  EXPECT_EQ(short60.productTypes(), "VALVES, PUMPS            ");
  EXPECT_EQ(short60.telephone(), "");
  EXPECT_EQ(short60.catalogueMonth(), "");
  EXPECT_EQ(short60.catalogueYear(), "");

  // The five characters past 98 must not lengthen the year, the last field.
  const std::string longer = kFull + "EXTRA";
  EXPECT_EQ(CatalogueRecord(longer).catalogueYear(), "1994");
  EXPECT_EQ(CatalogueRecord("").manufacturer(), "");
}

TEST(CatalogueRecord, EntryIsFiveLinesCopiedAsStored) {
  ScratchDirectory dir;
  Files files(systemFileSystem());
  ReplacementFile out = files.startAfresh("output.prn");
  writeCatalogueEntry(out, CatalogueRecord(kFull));
  // The shortened string is a temporary that lives until this statement ends, long enough for the
  // record that views it.
  writeCatalogueEntry(out, CatalogueRecord(kFull.substr(0, 60)));
  writeCatalogueEntry(out, CatalogueRecord(""));
  out.commit();
  // The record of 60 characters has an empty telephone line and a date line of one blank; the
  // empty record has three empty lines, that blank and the closing empty line.
  EXPECT_EQ(dir.read("output.prn"),
            "ACME ENGINEERING LTD               \r\nVALVES, PUMPS                      \r\n0121 496 0000  \r\n"
            "MARCH.... 1994\r\n\r\n"
            "ACME ENGINEERING LTD               \r\nVALVES, PUMPS            \r\n\r\n \r\n\r\n"
            "\r\n\r\n\r\n \r\n\r\n");
}

// Every reader keeps the last line: the printing modules take an empty one for a bad setup, the
// setup for LPT1 with help on, and only a file without lines leaves the setup nothing to keep.
TEST(SetupSettings, TheLastLineCounts) {
  // Port and help mode are cut from the same line without a check, so they can overlap: "LPT2"
  // gives the port LPT2 and the help mode 2, and "N" alone serves as both.
  const struct {
    const char* label;
    std::optional<std::string> file;
    const char* line;
    const char* port;
    const char* help;
    std::optional<std::string> printingPort;  // the printing modules' reading
    const char* keptPort;                     // the setup's
    const char* keptHelp;
  } cases[] = {
      {"missing file", std::nullopt, "", "", "", std::nullopt, "", ""},
      {"empty file", "", "", "", "", std::nullopt, "", ""},
      {"only an end mark", "\x1a", "", "", "", std::nullopt, "", ""},
      {"one empty line", "\r\n", "", "", "", std::nullopt, "LPT1", "Y"},
      {"port and help", "LPT1Y\r\n", "LPT1Y", "LPT1", "Y", "LPT1", "LPT1", "Y"},
      {"two lines", "LPT1Y\r\nCOM2N\r\n", "COM2N", "COM2", "N", "COM2", "COM2", "N"},
      {"second line empty", "LPT1Y\r\n\r\n", "", "", "", std::nullopt, "LPT1", "Y"},
      {"port only", "LPT2\r\n", "LPT2", "LPT2", "2", "LPT2", "LPT2", "2"},
      {"help only", "N\r\n", "N", "N", "N", "N", "N", "N"},
      {"no line end", "COM1N", "COM1N", "COM1", "N", "COM1", "COM1", "N"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    Files files(systemFileSystem());
    // Only the missing file case writes nothing; an empty string still makes an empty file.
    if (c.file) dir.write("setup.dat", *c.file);
    const SetupSettings settings = readSetup(files);
    EXPECT_EQ(settings.line, c.line) << c.label;
    EXPECT_EQ(settings.printerPort(), c.port) << c.label;
    EXPECT_EQ(settings.helpMode(), c.help) << c.label;
    // This matters for the missing file case: readSetup has to create the file.
    EXPECT_TRUE(dir.exists("setup.dat")) << c.label;
    EXPECT_EQ(portToPrintOn(settings), c.printingPort) << c.label;
    const KeptSettings kept = settingsToKeep(settings);
    EXPECT_EQ(kept.port, c.keptPort) << c.label;
    EXPECT_EQ(kept.helpMode, c.keptHelp) << c.label;
  }
}

}  // namespace
}  // namespace kiv
