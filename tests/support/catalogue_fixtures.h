// What the tests of the programs build again and again: catalogue records and files, the
// reports written from them, records.hlp, and the title box screens that the programs leave to
// each other.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace kiv::testing {

// The text cut or filled with blanks to the width.
std::string padded(const std::string& text, std::size_t width);

// The text written the number of times over.
std::string repeat(const std::string& text, int times);

// A setup.dat that makes a printing module show its bad-setup screen (missing when setup is
// nullopt), with what the hint line then says of it.
struct BadSetup {
  const char* label;
  std::optional<std::string> setup;
  const char* hint;
};
extern const BadSetup kBadSetups[3];

// A catalogue record of the standard 98 characters: the name, the product types and the
// telephone number filled with blanks to 35, 35 and 15 characters, as the record editor stores
// them, then the month (9 characters) and the year (4) as they stand.
std::string catalogueRecord(const std::string& name, const std::string& productTypes,
                            const std::string& telephone = "0121 496 0000", const std::string& month = "MARCH....",
                            const std::string& year = "1994");

// A record whose other fields tell it apart too: "TYPES OF <name>" and "TEL <name>".
std::string distinctRecord(const std::string& name, const std::string& month = "MARCH....",
                           const std::string& year = "1994");

// The lines, each ended by CR LF, as catalog.dat and the letter files hold them.
std::string catalogueFile(const std::vector<std::string>& lines);

// The worked example of the date-order report: two records each of 1990 to 1993 and two of
// unknown year, out of order.
std::vector<std::string> dateOrderWorkedExample();

// The title block that opens a report in output.prn: the title in a double frame of code page 437,
// then three empty lines.
std::string reportTitleBlock(const std::string& title);

// The five lines of a record in a report: the fields (name, product types, telephone, month and
// year) as far as the line has them, then an empty line.
std::string reportEntry(const std::string& line);
std::string reportEntries(const std::vector<std::string>& lines);

// The product-type field of a record as records.hlp holds it: 35 characters, then CR LF.
std::string helpLine(const std::string& productTypes);

// The suite's hint line: its box in 0/6 on rows 22-24 from column 4, 73 wide, its shadow to row
// 25, and the UTF-8 text in the middle of row 23 in the colours given.
void putHintLine(ScreenFile& screen, const std::string& text, int fore = 0, int back = 6);
// The text the hint line shows, without the blanks around it.
std::string hintLineText(const ScreenFile& screen);

// The title box of a report over its panel: the panel in rows 7-20, the box in rows 10-15 from
// column 16 with titleRow (the 49 characters between its sides) in row 11, and its shadow; and
// the blank hint line below, as the reports leave it while they work.
ScreenFile reportTitleBoxScreen(const std::string& titleRow);

// The title box that kiv-h draws, with "Searching..." when barCells is empty, else the bar's
// scale, "Sorting..." and that many cells of the bar.
ScreenFile helpBuilderScreen(std::optional<int> barCells);

// The eleven main-menu lines as they stand on rows 8-18 from column 4, 73 characters each.
std::vector<std::string> mainMenuLines();

// The four printer ports mapped to files of the directory: KIV_LPT1 to lpt1.txt, ... KIV_COM2 to
// com2.txt.
std::vector<std::pair<std::string, std::string>> printerFiles(const ScratchDirectory& directory);

}  // namespace kiv::testing
