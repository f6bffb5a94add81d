/*
 * Builds in memory the inputs and expected results that the program tests share. Records are
 * joined from fields of fixed width, and reportEntry cuts them again at the same offsets, so the
 * two must change together. Screens are built in layers, a blank one first, then panel, box,
 * shadow and hint line, and a later put overwrites the cells of an earlier one, which makes the
 * order of the calls matter.
 */
#include "catalogue_fixtures.h"

#include <stdexcept>

namespace kiv::testing {

const BadSetup kBadSetups[3] = {
    {"missing", std::nullopt, "THERE WAS NO setup.dat : I IN THE MENU CHOOSES THE PORT"},
    {"empty", "", "setup.dat IS EMPTY : I IN THE MENU CHOOSES THE PORT"},
    {"an empty last line", "LPT1Y\r\n\r\n", "THE LAST LINE OF setup.dat IS EMPTY : I IN THE MENU CHOOSES THE PORT"},
};

namespace {

// A constant, not a std::string, so that the tests' own constants may be built from these
// functions before this file's statics are.
constexpr char kEnd[] = "\r\n";

}  // namespace

std::string padded(const std::string& text, std::size_t width) {
  // The width counts bytes, so only plain one-byte text comes out right; frame characters, three
  // bytes each in UTF-8, have to be added outside the call.
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string catalogueRecord(const std::string& name, const std::string& productTypes, const std::string& telephone,
                            const std::string& month, const std::string& year) {
  // 35 + 35 + 15 puts the month at offset 85 and the year at 94. Month and year are not padded, so
  // a month that is not 9 characters long moves the year away from where reportEntry looks for it.
  return padded(name, 35) + padded(productTypes, 35) + padded(telephone, 15) + month + year;
}

std::string distinctRecord(const std::string& name, const std::string& month, const std::string& year) {
  return catalogueRecord(name, "TYPES OF " + name, "TEL " + name, month, year);
}

std::string catalogueFile(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + kEnd;
  return out;
}

std::vector<std::string> dateOrderWorkedExample() {
  // By index the report order is 5, 2, 4, 9, 7, 3, 8, 0, 1, 6: years ascending, months within the
  // year, then the unknown years in file order. U1 has a known month, which must not move it
  // forward.
  return {distinctRecord("D 1993 MAY", "MAY......", "1993"), distinctRecord("U1 UNKNOWN", "JUNE.....", "????"),
          distinctRecord("A 1990 MAR", "MARCH....", "1990"), distinctRecord("C 1992 DEC", "DECEMBER.", "1992"),
          distinctRecord("B 1991 JAN", "JANUARY..", "1991"), distinctRecord("A 1990 JAN", "JANUARY..", "1990"),
          distinctRecord("U2 UNKNOWN", "?????????", "????"), distinctRecord("C 1992 APR", "APRIL....", "1992"),
          distinctRecord("D 1993 JAN", "JANUARY..", "1993"), distinctRecord("B 1991 FEB", "FEBRUARY.", "1991")};
}

std::string reportTitleBlock(const std::string& title) {
  // Bytes equal columns here, because code page 437 has one byte per character.
  const int width = static_cast<int>(title.size());
  return "\xC9" + repeat("\xCD", width) + "\xBB" + kEnd + "\xBA" + title + "\xBA" + kEnd + "\xC8" +
         repeat("\xCD", width) + "\xBC" + kEnd + kEnd + kEnd + kEnd;
}

std::string reportEntry(const std::string& line) {
  const auto field = [&](std::size_t start, std::size_t width) {
    // substr throws when the start lies beyond the end, so a short line needs this test. A line of
    // 80 characters gives 10 of the telephone number, then an empty month and year with the blank
    // still between them.
    return start >= line.size() ? std::string() : line.substr(start, width);
  };
  return field(0, 35) + kEnd + field(35, 35) + kEnd + field(70, 15) + kEnd + field(85, 9) + " " + field(94, 4) + kEnd +
         kEnd;
}

std::string reportEntries(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += reportEntry(line);
  return out;
}

std::string helpLine(const std::string& productTypes) { return padded(productTypes, 35) + kEnd; }

ScreenFile reportTitleBoxScreen(const std::string& titleRow) {
  ScreenFile s = blankScreen();
  for (int row = 7; row <= 20; ++row) s.put(row, 4, std::string(74, ' '), 4, 11);
  s.put(10, 16, "╔" + repeat("═", 49) + "╗", 0, 6);
  s.put(11, 16, "║" + titleRow + "║", 0, 6);
  for (int row = 12; row <= 14; ++row) s.put(row, 16, "║" + std::string(49, ' ') + "║", 0, 6);
  s.put(15, 16, "╚" + repeat("═", 49) + "╝", 0, 6);
  // The box covers columns 16 to 66; its shadow lies one column to the right and one row down, in
  // column 67 and row 16.
  for (int row = 11; row <= 15; ++row) s.put(row, 67, " ", 8, 8);
  s.put(16, 17, std::string(51, ' '), 8, 8);
  putHintLine(s, "");
  return s;
}

void putHintLine(ScreenFile& screen, const std::string& text, int fore, int back) {
  screen.put(22, 4, "╔" + repeat("═", 71) + "╗", 0, 6);
  screen.put(23, 4, "║" + std::string(71, ' ') + "║", 0, 6);
  screen.put(24, 4, "╚" + repeat("═", 71) + "╝", 0, 6);
  screen.put(23, 77, " ", 8, 8);
  screen.put(24, 77, " ", 8, 8);
  screen.put(25, 5, std::string(73, ' '), 8, 8);
  const int length = static_cast<int>(decodeUtf8Text(text).size());
  if (length > 71) throw std::invalid_argument("a hint line holds 71 characters: " + text);
  // An odd rest goes to the right: a text of 28 characters gets 21 blanks before it and 22 after,
  // and starts in column 26.
  if (length > 0) screen.put(23, 5 + (71 - length) / 2, text, fore, back);
}

std::string hintLineText(const ScreenFile& screen) {
  std::string inner = screen.textAt(23, 5, 71);
  const std::size_t first = inner.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return inner.substr(first, inner.find_last_not_of(' ') - first + 1);
}

ScreenFile helpBuilderScreen(std::optional<int> barCells) {
  ScreenFile s = reportTitleBoxScreen(" UPDATING PRODUCT HELP FILE" + std::string(22, ' '));
  if (!barCells) {
    s.put(13, 18, "Searching...", 1, 6);
    return s;
  }
  // This row blanks the inside of the box, so it goes before the text and the bar. The scale
  // leaves columns 32 to 60 for the bar, and more than 29 cells would overwrite the "100%".
  s.put(13, 16, "║" + std::string(13, ' ') + "0%" + std::string(29, ' ') + "100% ║", 0, 6);
  s.put(13, 18, "Sorting...", 1, 6);
  if (*barCells > 0) s.put(13, 32, repeat("░", *barCells), 1, 6);
  return s;
}

std::vector<std::pair<std::string, std::string>> printerFiles(const ScratchDirectory& directory) {
  return {{"KIV_LPT1", directory.file("lpt1.txt")},
          {"KIV_LPT2", directory.file("lpt2.txt")},
          {"KIV_COM1", directory.file("com1.txt")},
          {"KIV_COM2", directory.file("com2.txt")}};
}

std::vector<std::string> mainMenuLines() {
  const char* const entries[] = {"A   CREATE NEW REFERENCE",
                                 "B   DELETE OLD REFERENCE",
                                 "C   AMEND REFERENCE",
                                 "D   SEARCH REFERENCES BY PRODUCT, TELEPHONE NUMBER OR NAME",
                                 "E   PRINT ALPHABETICAL LIST OF MANUFACTURERS NAMES",
                                 "F   PRINT MANUFACTURER'S CATALOGUES BY DATE",
                                 "G   NUMBER OF RECORDS",
                                 "H   LIST PRODUCT TYPES",
                                 "I   SETUP",
                                 "",
                                 "X   EXIT TO DOS"};
  std::vector<std::string> lines;
  for (const char* entry : entries) lines.push_back("║" + padded(std::string("  ") + entry, 71) + "║");
  return lines;
}

}  // namespace kiv::testing
