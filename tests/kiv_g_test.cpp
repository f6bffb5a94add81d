// kiv-g, the search module, as its user meets it: the built program in a scratch directory,
// the search text and the other keys on standard input; then the screens of its key waits, the
// files it left and what the printer (a port mapped to a file) received.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <vector>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

// Drives kiv-g with a string of keys and checks the traces it leaves: the screen at each key wait,
// output.prn, the printer files, and the keys left over for the menu. Expected screens are built
// in layers, each helper drawing over the one before, so the order of the calls has to follow the
// order in which the program draws. Waits are numbered from 1: the typed text is the first, each
// record shown takes one, and the print question comes next. The sample records are chosen so that
// a search that is slightly wrong would find one too many or too few.
const std::string kAcme =
    catalogueRecord("ACME ENGINEERING LTD", "VALVES, PUMPS", "0121 496 0000", "MARCH....", "1994");
const std::string kBolton =
    catalogueRecord("BOLTON FASTENERS", "NUTS, BOLTS, WASHERS", "01204 555 123", "JUNE.....", "2001");
// The month and year fields adjoin, so an unknown date is one unbroken run of question marks, and
// a search for question marks can cross from one field into the other.
const std::string kCrane =
    catalogueRecord("CRANE & HOIST CO", "LIFTING GEAR, WINCHES", "0113 496 0571", "?????????", "????");
// Holds the characters that pattern matching would treat specially: dots, a star, a backslash and
// a per cent sign. They must be found as plain text.
const std::string kDc =
    catalogueRecord("D.C. MOTORS 50% OFF", "MOTORS * DRIVES \\ GEARS", "020 7946 0999", "OCTOBER..", "2019");
// The counterpart of the record above: a dot read as "any character" would make "D.C" find DXC
// here, and a per cent sign that was ignored would find "50 OFF". The tests expect neither.
const std::string kDxc = catalogueRecord("DXC SUPPLIES", "DC MOTORS, 50 OFF", "020 7946 0123", "MAY......", "2020");
// The name fills its field, so that its last letters meet the first of the product types.
const std::string kHydraulic =
    catalogueRecord("HYDRAULIC AND PNEUMATIC SYSTEMS LTD", "DAMPERS", "0161 496 0100", "APRIL....", "1999");
// Not part of the common catalogue. It is there to be cut short, and SEPTEMBER fills the month
// field, so each letter that is cut off uncovers a dot of the mask.
const std::string kSeptic = catalogueRecord("SEPTIC TANK SERVICES", "PUMPS", "01632 960 001", "SEPTEMBER", "2010");
// Letters in a record match only where it holds capitals.
const std::string kLowerCase = catalogueRecord("acme tools ltd", "spanners", "0121 496 0999", "MAY......", "2005");

// Eight lines for seven records: the empty line after the second must never be selected, not even
// by an empty search text.
const std::string kCatalogue = kAcme + "\r\n" + kBolton + "\r\n\r\n" + kCrane + "\r\n" + kDc + "\r\n" + kDxc + "\r\n" +
                               kHydraulic + "\r\n" + kLowerCase + "\r\n";

const std::string kTitleBlock = reportTitleBlock(" SELECTED RECORDS ");

const char* const kPrinterFiles[] = {"lpt1.txt", "lpt2.txt", "com1.txt", "com2.txt"};

// Runs kiv-g with the four ports mapped to files of the directory (or as the test maps them) and
// the stand-in menu program.
ProgramRun runSearch(const ScratchDirectory& dir, const std::string& keys,
                     std::vector<std::pair<std::string, std::string>> ports = {},
                     std::optional<long> fileSizeLimit = std::nullopt) {
  writeMenuStubKeepingKeys(dir);
  // An empty list means the usual four files. A list given by a test replaces all four and is not
  // merged with them, so the ports that it leaves out are not mapped.
  if (ports.empty()) ports = printerFiles(dir);
  return runAndLoadScreen(dir, "kiv-g",
                          {.keys = keys, .environment = ports, .keepHistory = true, .fileSizeLimit = fileSizeLimit});
}

// The search screen as drawn over a blank one.
const std::string kSearchHint = "TYPE UP TO 35 CHARACTERS TO LOOK FOR : ENTER SEARCHES : ESC LEAVES";
const std::string kRecordHint = "ANY KEY SHOWS THE NEXT RECORD : ESC GOES TO THE PRINT QUESTION";
const std::string kLastRecordHint = "ANY KEY GOES TO THE PRINT QUESTION";
const std::string kNothingFoundHint = "NO RECORD HOLDS THAT TEXT : ANY KEY GOES BACK TO THE MENU";

ScreenFile searchScreen() {
  ScreenFile s = blankScreen();
  // The panel, columns 4 to 77, has to be drawn first, since the box and its shadow go on top of
  // it. The box takes columns 16-65, and its shadow column 66 and row 12 from 17 to 66.
  for (int row = 7; row <= 21; ++row) s.put(row, 4, std::string(74, ' '), 4, 11);
  s.put(7, 16, "╔" + repeat("═", 48) + "╗", 0, 6);
  s.put(8, 16, "║ LIST SELECTED RECORDS                          ║", 0, 6);
  s.put(9, 16, "║" + std::string(48, ' ') + "║", 0, 6);
  // The 35 dots of the field stand in columns 29 to 63. The other helpers and tests count from
  // column 29 when they place the text.
  s.put(10, 16, "║ SEARCH FOR ................................... ║", 0, 6);
  s.put(11, 16, "╚" + repeat("═", 48) + "╝", 0, 6);
  for (int row = 8; row <= 11; ++row) s.put(row, 66, " ", 8, 8);
  s.put(12, 17, std::string(50, ' '), 8, 8);
  putHintLine(s, kSearchHint);
  return s;
}

// The search screen once the search has run: the text in capitals in the field, the count.
ScreenFile searchedScreen(const std::string& text, const std::string& figure) {
  // The text covers only as many dots as it has characters, and the rest of the mask stays
  // visible. The caller passes it in capitals, as the program shows it.
  ScreenFile s = searchScreen();
  s.put(10, 29, text, 1, 6);
  s.put(8, 47, "RECORDS FOUND:", 0, 6);
  // The figure comes with its own blanks: " 1 " fills columns 61-63. A count of zero is passed as
  // a bare "0", because the program shows it without them.
  s.put(8, 61, figure, 1, 6);
  putHintLine(s, "");
  return s;
}

// Draws the frame with fresh dotted masks, so it must come before putRecordValues. It sets the
// hint for a record with others behind it; for the last record the caller has to replace the hint
// afterwards.
void putRecordFrame(ScreenFile& s) {
  s.put(14, 12, "╔" + repeat("═", 57) + "╗", 0, 6);
  s.put(15, 12, "║ MANUFACTURER'S NAME ................................... ║", 0, 6);
  s.put(16, 12, "║ PRODUCT TYPES MADE  ................................... ║", 0, 6);
  s.put(17, 12, "║ TELEPHONE NUMBER    ...............                     ║", 0, 6);
  s.put(18, 12, "║ CATALOGUE DATE      Month .........       Year ....     ║", 0, 6);
  s.put(19, 12, "╚" + repeat("═", 57) + "╝", 0, 6);
  s.put(19, 34, "Press Any Key", 14, 6);
  for (int row = 15; row <= 19; ++row) s.put(row, 71, " ", 8, 8);
  s.put(20, 13, std::string(59, ' '), 8, 8);
  putHintLine(s, kRecordHint);
}

// The values of a record over the masks (only the characters that the record has).
void putRecordValues(ScreenFile& s, const std::string& line) {
  // A line may be shorter than the 98 characters of a full record. A field that starts past its
  // end is empty, where substr would throw, and one that is cut off gives the characters it has,
  // so the mask shows through behind them.
  auto field = [&](std::size_t start, std::size_t width) {
    return start >= line.size() ? std::string() : line.substr(start, width);
  };
  s.put(15, 34, field(0, 35), 1, 6);
  s.put(16, 34, field(35, 35), 1, 6);
  s.put(17, 34, field(70, 15), 1, 6);
  s.put(18, 40, field(85, 9), 1, 6);
  // The fields follow each other without separators, 35 + 35 + 15 + 9 characters, so the year
  // starts at offset 94 and ends with character 98.
  s.put(18, 61, field(94, 4), 1, 6);
}

void putDialog(ScreenFile& s) {
  // Clears rows 14 to 21, columns 12 to 71, down to the panel. That takes away the record frame,
  // its shadow and the "RECORD : n of m" line in row 21.
  for (int row = 14; row <= 21; ++row) s.put(row, 12, std::string(60, ' '), 4, 11);
  s.put(14, 27, "╔" + repeat("═", 26) + "╗", 0, 6);
  s.put(15, 27, "║ Print Selected Records ? ║", 0, 6);
  s.put(16, 27, "║" + std::string(26, ' ') + "║", 0, 6);
  s.put(17, 27, "║" + std::string(26, ' ') + "║", 0, 6);
  s.put(18, 27, "╚" + repeat("═", 26) + "╝", 0, 6);
  for (int row = 15; row <= 18; ++row) s.put(row, 55, " ", 8, 8);
  s.put(19, 28, std::string(28, ' '), 8, 8);
  s.put(17, 31, "Yes               No", 0, 6);
  // Only the letters to press are drawn again in another colour: the Y in column 31 and, 18
  // columns on, the N in column 49.
  s.put(17, 31, "Y", 14, 6);
  s.put(17, 49, "N", 14, 6);
  putHintLine(s, "Y PRINTS THE RECORDS FOUND : N GOES BACK TO THE MENU WITHOUT PRINTING");
}

void putPleaseWait(ScreenFile& s) {
  // Two rows fewer are cleared here than for the dialog: its box and shadow end at row 19, and
  // rows 20 and 21 are already bare.
  for (int row = 14; row <= 19; ++row) s.put(row, 12, std::string(60, ' '), 4, 11);
  s.put(14, 32, "╔" + repeat("═", 16) + "╗", 2, 4);
  s.put(15, 32, "║" + std::string(16, ' ') + "║", 2, 4);
  s.put(16, 32, "╚" + repeat("═", 16) + "╝", 2, 4);
  s.put(15, 34, "Please Wait...", 19, 4);
  s.put(15, 50, " ", 8, 8);
  s.put(16, 50, " ", 8, 8);
  s.put(17, 33, std::string(18, ' '), 8, 8);
  putHintLine(s, "");
}

// The print frame over the dialog.
void putPrintFrame(ScreenFile& s) {
  // Nothing is cleared first, because this frame and its shadow, columns 16 to 66 on rows 14 to
  // 19, cover the dialog and its shadow completely.
  s.put(14, 16, "╔" + repeat("═", 48) + "╗", 0, 6);
  for (int row = 15; row <= 17; ++row) s.put(row, 16, "║" + std::string(48, ' ') + "║", 0, 6);
  s.put(18, 16, "╚" + repeat("═", 48) + "╝", 0, 6);
  for (int row = 15; row <= 18; ++row) s.put(row, 66, " ", 8, 8);
  s.put(19, 17, std::string(50, ' '), 8, 8);
}

std::string recordLine(int number, int count) {
  return " RECORD :  " + std::to_string(number) + "  of  " + std::to_string(count) + "  ";
}

TEST(Search, ShowsTheScreensOfASearchFromTheTypedTextToTheSavedSelection) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kCatalogue);
  // One key string for the whole run: the text with Enter, a key for the one record, then N for
  // the question. A key missing from such a string would end the program with "no more keys".
  const ProgramRun run = runSearch(dir, "acme\rkN");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
  EXPECT_EQ(dir.read("menu-keys.txt"), "");

  // The typed line: the cursor shows on the first dot of the field.
  const ScreenFile typing = historyScreen(dir, 1);
  EXPECT_EQ(differences(searchScreen(), typing), "");
  EXPECT_TRUE(typing.cursorShown);
  EXPECT_EQ(typing.cursorRow, 10);
  EXPECT_EQ(typing.cursorColumn, 29);

  // The one record found; the lower-case "acme tools" is not among them.
  ScreenFile shown = searchedScreen("ACME", " 1 ");
  putRecordFrame(shown);
  putHintLine(shown, kLastRecordHint);
  putRecordValues(shown, kAcme);
  shown.put(21, 29, recordLine(1, 1), 0, 4);
  const ScreenFile display = historyScreen(dir, 2);
  EXPECT_EQ(differences(shown, display), "");
  EXPECT_FALSE(display.cursorShown);
  EXPECT_EQ(display.textAt(21, 29, 21), " RECORD :  1  of  1  ");

  ScreenFile dialog = searchedScreen("ACME", " 1 ");
  putDialog(dialog);
  EXPECT_EQ(differences(dialog, historyScreen(dir, 3)), "");

  // The wait box is drawn over the dialog and nothing follows it, so it is what the run leaves on
  // the screen. It is compared with the final screen and not with a kept one, as no key is awaited
  // there.
  ScreenFile last = dialog;
  putPleaseWait(last);
  EXPECT_EQ(differences(last, run.screen), "");
  EXPECT_EQ(run.screen.waits, 3);
  EXPECT_EQ(run.screen.beeps, 0);
  EXPECT_FALSE(run.screen.cursorShown);

  // The report must hold the title block and then the single record, although the answer was N:
  // declining to print still saves the selection.
  EXPECT_EQ(dir.read("output.prn"), kTitleBlock + reportEntry(kAcme));
  EXPECT_FALSE(dir.exists("temp.dat"));
  EXPECT_EQ(dir.read("catalog.dat"), kCatalogue);
  for (const char* printer : kPrinterFiles) EXPECT_FALSE(dir.exists(printer)) << printer;
}

TEST(Search, SelectsTheLinesThatHoldTheTextAsStored) {
  const struct {
    const char* label;
    std::string typed;  // the keys before Enter
    std::string field;  // what the field shows afterwards
    std::vector<std::string> found;
  } cases[] = {
      {"a lower-case word finds it in capitals", "acme", "ACME", {kAcme}},
      {"the empty text selects every line that is not empty",
       "",
       "",
       {kAcme, kBolton, kCrane, kDc, kDxc, kHydraulic, kLowerCase}},
      {"across the border of two fields", "ltddamp", "LTDDAMP", {kHydraulic}},
      {"a dot is a dot", "d.c", "D.C", {kDc}},
      {"a per cent sign is itself", "50% off", "50% OFF", {kDc}},
      {"star and backslash", "* drives \\", "* DRIVES \\", {kDc}},
      {"commas and blanks belong to the text", "valves, pumps", "VALVES, PUMPS", {kAcme}},
      {"a leading blank counts", " bolts", " BOLTS", {kBolton}},
      {"the year field", "1994", "1994", {kAcme}},
      {"question marks of an unknown date", "?????????????", "?????????????", {kCrane}},
      {"a text found in several records, in file order", "motors", "MOTORS", {kDc, kDxc}},
      {"Backspace and Delete erase the last character", "acmx\bv\177e", "ACME", {kAcme}},
      {"Backspace on an empty text and control codes do nothing", "\b\177ac\t\x01me", "ACME", {kAcme}},
      {"the dots come back where the text was erased", "acme pumps\b\b\b\b\b\b", "ACME", {kAcme}},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kCatalogue);
    dir.write("output.prn", "AN OLD REPORT\r\n");
    const std::string keys = c.typed + "\r" + std::string(c.found.size(), 'k') + "N";
    const ProgramRun run = runSearch(dir, keys);
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(dir.read("output.prn"), kTitleBlock + reportEntries(c.found)) << c.label;
    EXPECT_EQ(run.screen.textAt(10, 29, 35), c.field + std::string(35 - c.field.size(), '.')) << c.label;
    const int typed = static_cast<int>(c.field.size());
    if (typed > 0) {
      EXPECT_EQ(run.screen.coloursAt(10, 29, typed), "1/6") << c.label;
    }
    EXPECT_EQ(run.screen.coloursAt(10, 29 + typed, 35 - typed), "0/6") << c.label;
    EXPECT_EQ(run.screen.textAt(8, 61, 4), " " + std::to_string(c.found.size()) + "  ") << c.label;
    EXPECT_EQ(run.screen.waits, static_cast<long>(c.found.size()) + 2) << c.label;
    EXPECT_EQ(run.screen.beeps, 0) << c.label;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.label;
  }
}

const std::string kLeft = "\x1b[D", kRight = "\x1b[C", kHome = "\x1b[H", kEnd = "\x1b[F", kDelete = "\x1b[3~";

// The search field edits as the record editor's fields do: what is typed goes where the cursor
// stands, and once the search has run the field shows the text over its dots, cell for cell, with
// no blank left where a character was erased.
TEST(Search, TheFieldEditsWithTheKeysOfTheRecordEditorsFields) {
  const std::string works =
      catalogueRecord("WIDGET WORKS LTD", "WIDGETS, SPROCKETS", "01632 960 555", "MAY......", "2021");
  const std::string gears = catalogueRecord("GEARS GALORE", "GEARS, WIDGETS", "01632 960 556", "JUNE.....", "2022");
  const struct {
    const char* label;
    std::string keys;  // before Enter; each makes "widget"
  } cases[] = {
      {"Left, Backspace, a letter", "widgxt" + kLeft + "\b" + "e"},
      {"127 erases before the cursor as well", "widgxt" + kLeft + "\x7f" + "e"},
      {"Home puts letters in front", "dget" + kHome + "wi"},
      {"Home, Right and Left", "idget" + kHome + kRight + kLeft + "w"},
      {"End after letters put in", "wdg" + kLeft + kLeft + "i" + kEnd + "et"},
      {"Delete under the cursor", "widxget" + kLeft + kLeft + kLeft + kLeft + kDelete},
      {"Home and Delete from the front", "abcwidget" + kHome + kDelete + kDelete + kDelete},
      {"typed past the word and erased again", "widgets, sprockets" + std::string(12, '\b')},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", catalogueFile({kAcme, works, kBolton, gears}));
    const ProgramRun run = runSearch(dir, c.keys + "\rkkN");
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(dir.read("output.prn"), kTitleBlock + reportEntries({works, gears})) << c.label;
    ScreenFile shown = searchedScreen("WIDGET", " 2 ");
    putRecordFrame(shown);
    putRecordValues(shown, works);
    shown.put(21, 29, recordLine(1, 2), 0, 4);
    EXPECT_EQ(differences(shown, historyScreen(dir, 2)), "") << c.label;
    EXPECT_EQ(run.screen.waits, 4) << c.label;
    EXPECT_EQ(run.screen.beeps, 0) << c.label;
  }
}

// Escape in the search field goes back to the menu at once: nothing is searched, output.prn and
// every other file stay as they were, and the keys after it are the menu's.
TEST(Search, EscapeInTheFieldGoesBackToTheMenuWithNothingSearched) {
  const struct {
    const char* label;
    std::string keys;  // the last is Escape
    long waits;
    long beeps;
  } cases[] = {
      {"in the empty field", "\x1b", 1, 0},
      {"after typing", "acme\x1b", 1, 0},
      {"after editing keys", "acmx" + kLeft + "\b" + kHome + "\x1b", 1, 0},
      {"after a text refused as too long", std::string(36, 'a') + "\r" + "acme\x1b", 2, 1},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kCatalogue);
    dir.write("output.prn", "AN OLD REPORT\r\n");
    dir.write("TEMP.DAT", " 3 \r\n");
    const ProgramRun run = runSearch(dir, c.keys + "Z");
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.label;
    EXPECT_EQ(dir.read("menu-keys.txt"), "Z") << c.label;
    EXPECT_EQ(dir.read("output.prn"), "AN OLD REPORT\r\n") << c.label;
    EXPECT_EQ(dir.read("TEMP.DAT"), " 3 \r\n") << c.label;
    EXPECT_EQ(dir.read("catalog.dat"), kCatalogue) << c.label;
    EXPECT_EQ(temporaryFiles(dir.path()), std::vector<std::string>{}) << c.label;
    // No search ran: the title row has no count, and no "Searching..." was drawn.
    EXPECT_EQ(run.screen.row(8), searchScreen().row(8)) << c.label;
    EXPECT_EQ(run.screen.row(16), searchScreen().row(16)) << c.label;
    EXPECT_FALSE(run.screen.cursorShown) << c.label;
    EXPECT_EQ(run.screen.waits, c.waits) << c.label;
    EXPECT_EQ(run.screen.beeps, c.beeps) << c.label;
  }
}

TEST(Search, NothingFoundLeavesOutputEmptyAndGoesBackToTheMenuAfterAKey) {
  const struct {
    const char* label;
    std::optional<std::string> catalogue;
    std::string typed;
  } cases[] = {
      {"no line holds the text", kCatalogue, "pumpss"},
      {"records hold only capitals", kCatalogue, "acme tools"},
      {"no wildcards", kCatalogue, "a*"},
      {"the blank between two words counts", kCatalogue, "nuts,bolts"},
      {"only empty lines, empty text", "\r\n\r\n\r\n", ""},
      {"an empty catalogue", "", ""},
      {"a missing catalogue is created empty", std::nullopt, "acme"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    if (c.catalogue) dir.write("catalog.dat", *c.catalogue);
    dir.write("output.prn", "AN OLD REPORT\r\n");
    // The N is there to be left over. With nothing found there is no print question, so k ends the
    // alert and N must turn up in menu-keys.txt.
    const ProgramRun run = runSearch(dir, c.typed + "\rkN");
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.label;
    EXPECT_EQ(dir.read("menu-keys.txt"), "N") << c.label;
    // An old report does not survive a search without result: output.prn must be empty, without
    // even a title block.
    EXPECT_EQ(dir.read("output.prn"), "") << c.label;
    EXPECT_EQ(dir.read("catalog.dat"), c.catalogue.value_or("")) << c.label;
    EXPECT_FALSE(dir.exists("temp.dat")) << c.label;

    std::string field = c.typed;
    // The cast to unsigned char keeps toupper within the range it is defined for, whatever the
    // sign of char.
    for (char& ch : field) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ScreenFile alert = searchedScreen(field, "0");
    alert.put(14, 31, "╔" + repeat("═", 18) + "╗", 2, 4);
    alert.put(15, 31, "║ NO RECORDS FOUND ║", 2, 4);
    alert.put(16, 31, "║  Press Any Key   ║", 2, 4);
    alert.put(17, 31, "╚" + repeat("═", 18) + "╝", 2, 4);
    for (int row = 15; row <= 17; ++row) alert.put(row, 51, " ", 8, 8);
    alert.put(18, 32, std::string(20, ' '), 8, 8);
    putHintLine(alert, kNothingFoundHint);
    const ScreenFile atAlert = historyScreen(dir, 2);
    // This is the screen at the second wait, with the alert still up. The screen at the end is
    // checked separately below, where the alert is gone but its hint line stays.
    EXPECT_EQ(differences(alert, atAlert), "") << c.label;
    EXPECT_EQ(atAlert.beeps, 1) << c.label;
    EXPECT_FALSE(atAlert.cursorShown) << c.label;

    // After the key the alert is erased down to the panel.
    ScreenFile erased = searchedScreen(field, "0");
    putHintLine(erased, kNothingFoundHint);
    EXPECT_EQ(differences(erased, run.screen), "") << c.label;
    // The bare "0" takes column 61 alone, so three blanks follow before the frame's edge in column
    // 65.
    EXPECT_EQ(run.screen.textAt(8, 47, 19), "RECORDS FOUND:0   ║") << c.label;
    EXPECT_EQ(run.screen.waits, 2) << c.label;
  }
}

TEST(Search, CountFigureGrowsOverTheFrame) {
  const struct {
    int found;
    const char* row;  // columns 47-66 of row 8
  } cases[] = {
      {1, "RECORDS FOUND: 1  ║ "},
      {99, "RECORDS FOUND: 99 ║ "},
      // The figure's trailing blank covers the frame's right edge.
      {100, "RECORDS FOUND: 100  "},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    std::string catalogue;
    // Each matching record is followed by one that does not match, so a count of lines instead of
    // finds would come out twice as high.
    for (int i = 0; i < c.found; ++i) catalogue += kAcme + "\r\n" + kBolton + "\r\n";
    dir.write("catalog.dat", catalogue);
    const ProgramRun run = runSearch(dir, "acme\r" + std::string(static_cast<std::size_t>(c.found), 'k') + "N");
    ASSERT_EQ(run.result.exitStatus, 0) << c.found << ": " << run.result.standardError;
    EXPECT_EQ(run.screen.textAt(8, 47, 20), c.row) << c.found;
    const int digits = static_cast<int>(std::to_string(c.found).size());
    // The blanks before and after the digits are drawn in the figure's colours as well, hence two
    // cells more than digits. For 100 that is columns 61 to 65, the last of them the frame's edge;
    // the shadow in column 66 must stay untouched.
    EXPECT_EQ(run.screen.coloursAt(8, 61, digits + 2), "1/6") << c.found;
    EXPECT_EQ(run.screen.coloursAt(8, 66, 1), "8/0") << c.found;
    // The sizes are compared and not the texts. All the records found are the same line, so the
    // size gives their number, plus one title block.
    EXPECT_EQ(dir.read("output.prn").size(),
              kTitleBlock.size() + static_cast<std::size_t>(c.found) * reportEntry(kAcme).size())
        << c.found;
  }
}

TEST(Search, TextOfMoreThan35CharactersIsRefusedWithABeepAndAskedForAgain) {
  const std::string name35 = "hydraulic and pneumatic systems ltd";  // the whole name field
  ASSERT_EQ(name35.size(), 35u);
  const struct {
    const char* label;
    std::string first;  // typed first, echoed from column 29
  } cases[] = {
      {"36 characters", name35 + "d"},
      {"45 characters: the part past column 66 stays", name35 + "dampers, h"},
      {"60 characters: the echo stops at column 80", name35 + "dampers and more dampers "},
  };
  for (const auto& c : cases) {
    // What stays of the first text past the shadow: columns 67 to 80 at most.
    const std::string left = c.first.size() > 38 ? c.first.substr(38, 14) : "";
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kCatalogue);
    // The refused text costs a wait of its own, so the run has four: two typed lines, the record
    // and the question.
    const ProgramRun run = runSearch(dir, c.first + "\r" + name35 + "\rkN");
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;

    // The second typed line: the field and its shadow cell drawn again, the rest kept.
    ScreenFile again = searchScreen();
    // The echo starts in column 29, so character 38, counted from 0, lands in column 67, the first
    // one past the shadow. Of the 45 characters, "pers, h" stays there. Of the 60, fourteen
    // characters stay, up to column 80. The 36 characters never get that far, and nothing stays.
    again.put(10, 67, left, 1, 6);
    putHintLine(again, "THAT TEXT IS LONGER THAN 35 CHARACTERS : TYPE A SHORTER ONE AND ENTER");
    const ScreenFile second = historyScreen(dir, 2);
    EXPECT_EQ(differences(again, second), "") << c.label;
    EXPECT_EQ(second.beeps, 1) << c.label;
    EXPECT_TRUE(second.cursorShown) << c.label;
    EXPECT_EQ(second.cursorColumn, 29) << c.label;

    // 35 characters are taken and fill the field.
    EXPECT_EQ(run.screen.textAt(10, 16, 50), "║ SEARCH FOR HYDRAULIC AND PNEUMATIC SYSTEMS LTD ║") << c.label;
    // The remains of the refused text are still there at the end of the run: no later screen draws
    // over row 10 to the right of the shadow.
    EXPECT_EQ(run.screen.textAt(10, 67, 14), padded(left, 14)) << c.label;
    EXPECT_EQ(dir.read("output.prn"), kTitleBlock + reportEntry(kHydraulic)) << c.label;
    EXPECT_EQ(run.screen.beeps, 1) << c.label;
    EXPECT_EQ(run.screen.waits, 4) << c.label;
  }
}

TEST(Display, StepsThroughTheRecordsInFileOrderOneKeyEach) {
  ScratchDirectory dir(false);
  const std::vector<std::string> found = {kAcme, kBolton, kCrane, kDc, kDxc};
  std::string catalogue;
  // The filler line has the letter O but no digit 0, so a search for "0" takes the records and
  // passes over every second line of the file.
  for (const std::string& line : found) catalogue += line + "\r\nNOT THIS ONE\r\n";
  dir.write("catalog.dat", catalogue);
  // Any key but Escape shows the next record, those of the question included; the sixth key
  // answers the question, and the seventh is left for the menu.
  const ProgramRun run = runSearch(dir, "0\rNYXaqnZ");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
  // Of the keys after Enter, N, Y, X, a and q step through the five records, n answers the
  // question, and Z must reach the menu unread.
  EXPECT_EQ(dir.read("menu-keys.txt"), "Z");
  for (int i = 0; i < 5; ++i) {
    ScreenFile shown = searchedScreen("0", " 5 ");
    putRecordFrame(shown);
    putRecordValues(shown, found[static_cast<std::size_t>(i)]);
    // Only the last record has the other hint, because there the next key leads to the question
    // and no longer to a record.
    if (i == 4) putHintLine(shown, kLastRecordHint);
    shown.put(21, 29, recordLine(i + 1, 5), 0, 4);
    EXPECT_EQ(differences(shown, historyScreen(dir, i + 2)), "") << "record " << i + 1;
  }
  ScreenFile dialog = searchedScreen("0", " 5 ");
  putDialog(dialog);
  EXPECT_EQ(differences(dialog, historyScreen(dir, 7)), "");
  EXPECT_EQ(run.screen.waits, 7);
  EXPECT_EQ(dir.read("output.prn"), kTitleBlock + reportEntries(found));
}

// Escape leaves a long selection early: the print question comes at once, and Y prints the whole
// selection all the same.
TEST(Display, EscapeGoesStraightToTheQuestionAndYesPrintsTheWholeSelection) {
  const std::vector<std::string> found = {kAcme, kBolton, kCrane, kDc, kDxc};
  const struct {
    const char* label;
    std::string keys;  // the keys of the display
    int shown;         // records shown before the question
  } cases[] = {
      {"at the first of five", "\x1b", 1},
      {"at the third", "k \x1b", 3},
      {"at the last, where any key goes on", "abcd\x1b", 5},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    std::string catalogue;
    for (const std::string& line : found) catalogue += line + "\r\nNOT THIS ONE\r\n";
    dir.write("catalog.dat", catalogue);
    dir.write("setup.dat", "LPT1Y\r\n");
    const ProgramRun run = runSearch(dir, "0\r" + c.keys + "YZ");
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << run.result.standardError;
    EXPECT_EQ(dir.read("menu-keys.txt"), "Z") << c.label;
    ScreenFile dialog = searchedScreen("0", " 5 ");
    putDialog(dialog);
    // The question is the wait right after the records shown, and the typed text counts as one
    // before them: with three shown it is number 5. An Escape that merely went on to the next
    // record would put a record there.
    EXPECT_EQ(differences(dialog, historyScreen(dir, c.shown + 2)), "") << c.label;
    EXPECT_EQ(run.screen.waits, c.shown + 2) << c.label;
    EXPECT_EQ(dir.read("lpt1.txt"), kTitleBlock + reportEntries(found) + "\f\r\n") << c.label;
    // Leaving early shortens the display and not the result: the printer file and output.prn must
    // hold all five records, the ones never shown included.
    EXPECT_EQ(dir.read("output.prn"), kTitleBlock + reportEntries(found)) << c.label;
  }
}

// A driver that sends one key, waits for the screen and only then sends the next gets the print
// question after a lone Escape on a record: nothing more comes after it to tell it from a key's
// sequence.
TEST(Display, ALoneEscapeSentByItselfGoesToTheQuestionAtOnce) {
  const std::vector<std::string> found = {kAcme, kBolton, kCrane};
  ScratchDirectory dir(false);
  writeMenuStubKeepingKeys(dir);
  dir.write("catalog.dat", catalogueFile(found));
  dir.write("setup.dat", "LPT1Y\r\n");
  RunningProgram program(dir, "kiv-g", {.environment = printerFiles(dir), .keepHistory = true});
  // Each entry is sent at a wait of its own, unlike the other tests, where all the keys are there
  // from the start. Escape comes at the second of three records, so the question has to be the
  // fourth wait.
  const bool asked = program.typeAtEachWait({"0\r", "k", "\x1b", "N"});
  // The program is finished before the outcome is asserted, since a failed ASSERT leaves the test
  // at once and would skip this call.
  const RunResult result = program.finish();
  ASSERT_TRUE(asked) << "no screen after the lone Escape";
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  ScreenFile dialog = searchedScreen("0", " 3 ");
  putDialog(dialog);
  EXPECT_EQ(differences(dialog, historyScreen(dir, 4)), "");
  EXPECT_EQ(loadScreen(dir).waits, 4);
  EXPECT_EQ(dir.read("output.prn"), kTitleBlock + reportEntries(found));
  EXPECT_EQ(dir.read("menu-keys.txt"), "");
}

TEST(Display, ShortFieldsStandOverTheirDottedMasks) {
  ScratchDirectory dir(false);
  // Each record after the first is shorter: what a longer one showed must not stay.
  const std::vector<std::string> found = {
      kHydraulic,
      kSeptic.substr(0, 96),  // the year cut to two digits
      kSeptic.substr(0, 90),  // the month cut to five letters, no year
      kAcme.substr(0, 60),    // product types of 25 characters, no telephone, no date
      "ACME",                 // a name of four letters and nothing else
  };
  std::string catalogue;
  for (const std::string& line : found) catalogue += line + "\r\n";
  dir.write("catalog.dat", catalogue);
  // The empty text selects all five lines, including "ACME" alone, as it passes over nothing but
  // empty ones.
  const ProgramRun run = runSearch(dir, "\rkkkkkN");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  for (int i = 0; i < 5; ++i) {
    ScreenFile shown = searchedScreen("", " 5 ");
    putRecordFrame(shown);
    putRecordValues(shown, found[static_cast<std::size_t>(i)]);
    if (i == 4) putHintLine(shown, kLastRecordHint);
    shown.put(21, 29, recordLine(i + 1, 5), 0, 4);
    // The expected screen starts from fresh masks for each record, so a letter left over from the
    // longer record before it shows up as a difference.
    EXPECT_EQ(differences(shown, historyScreen(dir, i + 2)), "") << "record " << i + 1;
  }
  EXPECT_EQ(historyScreen(dir, 3).textAt(18, 34, 37), "Month SEPTEMBER       Year 20..     ║");
  EXPECT_EQ(historyScreen(dir, 4).textAt(18, 34, 37), "Month SEPTE....       Year ....     ║");
  // Blanks that belong to the record hide the mask, and only places beyond its end show dots. The
  // line was cut at 60 characters, so the field keeps 25 of its 35 and ends with ten dots.
  EXPECT_EQ(historyScreen(dir, 5).textAt(16, 34, 35), padded("VALVES, PUMPS", 25) + "..........");
  EXPECT_EQ(historyScreen(dir, 5).textAt(17, 34, 15), "...............");
  EXPECT_EQ(historyScreen(dir, 6).textAt(15, 34, 35), "ACME...............................");
  EXPECT_EQ(dir.read("output.prn"), kTitleBlock + reportEntries(found));
}

TEST(Display, QuestionTakesOnlyYesOrNo) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kCatalogue);
  dir.write("setup.dat", "LPT1Y\r\n");
  // Keys that are neither Y nor N do nothing, with no beep; a lower-case y counts.
  const ProgramRun run = runSearch(dir, "acme\rkaX 1\x1b\r\x7fy");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  // The text and the record take two waits, and the eight keys at the question one each, counting
  // the y that ends it.
  EXPECT_EQ(run.screen.waits, 10);
  EXPECT_EQ(run.screen.beeps, 0);
  ScreenFile dialog = searchedScreen("ACME", " 1 ");
  putDialog(dialog);
  // Waits 3 to 9 are those after which the question still stood. The dialog must look the same
  // each time, with no message and no trace of the key.
  for (int wait = 3; wait <= 9; ++wait) EXPECT_EQ(differences(dialog, historyScreen(dir, wait)), "") << wait;
  EXPECT_EQ(dir.read("lpt1.txt"), kTitleBlock + reportEntry(kAcme) + "\f\r\n");
}

TEST(Printing, OutputHoldsOneTitleBlockHoweverTheModuleEnds) {
  // Gives one case a port path inside a folder that does not exist. It is declared before the
  // cases because their table is built from its path.
  ScratchDirectory folders(false);
  const std::string selected = reportEntries({kAcme, kHydraulic});
  const struct {
    const char* label;
    std::optional<std::string> setup;
    std::string answer;  // the keys after the two records
    std::vector<std::pair<std::string, std::string>> ports;
    std::string output;
    std::string printed;  // what lpt1.txt received
    // Four waits are the least: the text, two records and the question. A bad setup adds one for
    // its message, and the printer error two, for the retry and the X.
    long waits;
  } cases[] = {
      {"No", "LPT1Y\r\n", "N", {}, kTitleBlock + selected, "", 4},
      {"Yes, a port that is none of the four", "PRN1Y\r\n", "Y", {}, kTitleBlock + selected, "", 4},
      {"Yes, a port in lower case is none of the four", "lpt1Y\r\n", "Y", {}, kTitleBlock + selected, "", 4},
      {"Yes, printed to the end", "LPT1Y\r\n", "Y", {}, kTitleBlock + selected, kTitleBlock + selected + "\f\r\n", 4},
      {"Yes, X at a printer error",
       "LPT1Y\r\n",
       "YkX",
       {{"KIV_LPT1", folders.file("no-such-folder/printer")}},
       kTitleBlock + selected,
       "",
       6},
      {"Yes, a missing setup file", std::nullopt, "Yk", {}, selected, "", 5},
      {"Yes, an empty setup file", "", "Yk", {}, selected, "", 5},
      {"Yes, a setup file ending with an empty line", "LPT1Y\r\n\r\n", "Yk", {}, selected, "", 5},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kCatalogue);
    if (c.setup) dir.write("setup.dat", *c.setup);
    // The text "ltd" finds two records and not three: the "ltd" of the lower-case record does not
    // match the capitals of the search.
    const ProgramRun run = runSearch(dir, "ltd\rkk" + c.answer, c.ports);
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    // The title is missing exactly where the setup could not be used. In the other cases it is
    // there once, even when printing was given up or the port was none of the four.
    EXPECT_EQ(dir.read("output.prn"), c.output) << c.label;
    EXPECT_FALSE(dir.exists("temp.dat")) << c.label;
    EXPECT_EQ(dir.read("started.log"), "catalog\n") << c.label;
    EXPECT_EQ(dir.read("setup.dat"), c.setup.value_or("")) << c.label;
    EXPECT_EQ(dir.exists("lpt1.txt") ? dir.read("lpt1.txt") : "", c.printed) << c.label;
    for (const char* other : {"lpt2.txt", "com1.txt", "com2.txt"}) EXPECT_FALSE(dir.exists(other)) << c.label;
    EXPECT_EQ(run.screen.waits, c.waits) << c.label;
  }
}

// temp.dat is the search's scratch file where the title goes in front: one that an earlier run
// left (a handoff count that kiv-j never read) is gone once the titled selection is in place, and
// stays where the search ends before (the bad-setup screen keeps the selection without title).
TEST(Printing, ATempDatLeftByAnEarlierRunGoesWithTheTitledSelection) {
  const std::string selected = reportEntries({kAcme, kHydraulic});
  const struct {
    const char* label;
    std::optional<std::string> setup;
    std::string answer;
    std::string output;
    bool tempDatLeft;
  } cases[] = {
      {"No", "LPT1Y\r\n", "N", kTitleBlock + selected, false},
      {"Yes, printed", "LPT1Y\r\n", "Y", kTitleBlock + selected, false},
      {"Yes, a missing setup file", std::nullopt, "Yk", selected, true},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kCatalogue);
    // The name is in capitals to show that a leftover is recognised without regard to case. It
    // must vanish under that name, and no second file in small letters may appear beside it.
    dir.write("TEMP.DAT", " 3 \r\n");
    if (c.setup) dir.write("setup.dat", *c.setup);
    const ProgramRun run = runSearch(dir, "ltd\rkk" + c.answer);
    ASSERT_EQ(run.result.exitStatus, 0) << c.label << ": " << run.result.standardError;
    EXPECT_EQ(dir.read("output.prn"), c.output) << c.label;
    EXPECT_EQ(dir.exists("TEMP.DAT"), c.tempDatLeft) << c.label;
    EXPECT_FALSE(dir.exists("temp.dat")) << c.label;
  }
}

TEST(Printing, SendsTheTitledSelectionToThePortTheSetupNames) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kCatalogue);
  // Two lines, and the printout is expected at COM2: the last line of the file decides, not the
  // first. That is also why an empty last line makes a setup file unusable.
  dir.write("setup.dat", "LPT1Y\r\nCOM2N\r\n");
  dir.write("com2.txt", "AN EARLIER PRINTOUT\r\n\f\r\n");
  const ProgramRun run = runSearch(dir, "\r" + std::string(7, 'k') + "Y");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  const std::string selection =
      kTitleBlock + reportEntries({kAcme, kBolton, kCrane, kDc, kDxc, kHydraulic, kLowerCase});
  // Title block first, every line with CR LF, the form feed last; a printout is added to the end.
  EXPECT_EQ(dir.read("com2.txt"), "AN EARLIER PRINTOUT\r\n\f\r\n" + selection + "\f\r\n");
  EXPECT_EQ(dir.read("output.prn"), selection);
  EXPECT_FALSE(dir.exists("lpt1.txt"));
  EXPECT_FALSE(dir.exists("temp.dat"));
  ScreenFile last = searchedScreen("", " 7 ");
  putDialog(last);
  putPleaseWait(last);
  EXPECT_EQ(differences(last, run.screen), "");
  EXPECT_EQ(run.screen.waits, 9);
}

TEST(Printing, OnePerCentStandsOnceTheHeadingIsWrittenAndThePromptAnswersAFailedLine) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kCatalogue);
  dir.write("setup.dat", "LPT2N\r\n");
  // The printer is a path that cannot be opened: the first line fails.
  const ProgramRun run = runSearch(dir,
                                   "acme\rkY"
                                   "ab"
                                   "x",
                                   {{"KIV_LPT2", "no-such-folder/printer"}});
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  ScreenFile prompt = searchedScreen("ACME", " 1 ");
  // The layers follow the course of the run: the search result, the question, then the print frame
  // that hides the question. Heading, figure and error message go into the three rows inside that
  // frame.
  putDialog(prompt);
  putPrintFrame(prompt);
  prompt.put(16, 18, "Printing...", 1, 6);
  prompt.put(16, 37, "1% Complete", 0, 6);
  prompt.put(17, 18, "PRINTER ERROR : X TO EXIT : ANY KEY TO CONTINUE", 18, 6);
  // The hint line says why.
  putHintLine(prompt, "LPT2 IS no-such-folder/printer : NO SUCH FOLDER : KIV_LPT2 CHANGES IT");
  // A key other than X sends the line again, which fails again.
  for (int wait = 4; wait <= 6; ++wait) {
    const ScreenFile atPrompt = historyScreen(dir, wait);
    EXPECT_EQ(differences(prompt, atPrompt), "") << wait;
    // Each failed attempt beeps once: the prompts are waits 4 to 6, so they have 1, 2 and 3 beeps
    // behind them. The lower-case x at the last one must end the printing just as X does.
    EXPECT_EQ(atPrompt.beeps, wait - 3) << wait;
  }
  EXPECT_EQ(run.screen.waits, 6);
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
  // Although not one line reached the printer, the titled selection is complete in output.prn, so
  // it must have been saved before the first line was sent.
  EXPECT_EQ(dir.read("output.prn"), kTitleBlock + reportEntry(kAcme));
  EXPECT_FALSE(dir.exists("temp.dat"));
}

TEST(Printing, FigureReachesOneHundredWithTheLastLineBeforeTheFormFeed) {
  ScratchDirectory dir(false);
  constexpr int kRecords = 100;
  std::string catalogue;
  for (int i = 0; i < kRecords; ++i) catalogue += kAcme + "\r\n";
  dir.write("catalog.dat", catalogue);
  dir.write("setup.dat", "LPT1Y\r\n");
  // Serves both as the expected text and as the measure for the size limit below, so it has to
  // match what is printed to the byte. A limit one byte lower would make the last line fail and
  // not the form feed.
  const std::string printed = kTitleBlock + reportEntries(std::vector<std::string>(kRecords, kAcme));
  // The printer takes every line and then no byte more: the form feed fails.
  const ProgramRun run =
      runSearch(dir, "acme\r" + std::string(kRecords, 'k') + "YkX", {}, static_cast<long>(printed.size()));
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(dir.read("lpt1.txt"), printed);
  EXPECT_EQ(dir.read("output.prn"), printed);
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
  // The text, 100 records and the question are waits 1 to 102, so the prompt after the first
  // failure is number 103 and the one after the retry 104.
  for (int wait = kRecords + 3; wait <= kRecords + 4; ++wait) {
    const ScreenFile prompt = historyScreen(dir, wait);
    EXPECT_EQ(prompt.textAt(16, 16, 50), "║ Printing...        100 % Complete              ║") << wait;
    EXPECT_EQ(prompt.textAt(17, 16, 50), "║ PRINTER ERROR : X TO EXIT : ANY KEY TO CONTINUE║") << wait;
  }
  EXPECT_EQ(run.screen.waits, kRecords + 4);
}

TEST(Printing, BadSetupScreenComesInThePrintFrame) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kCatalogue);
  const ProgramRun run = runSearch(dir, "acme\rkYk");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  ScreenFile bad = searchedScreen("ACME", " 1 ");
  // The bad-setup message takes the same place as the printing rows would, so the dialog must lie
  // beneath the print frame here too.
  putDialog(bad);
  putPrintFrame(bad);
  bad.put(15, 19, "BAD OR MISSING SETUP FILE", 18, 6);
  bad.put(16, 19, "TO RESTORE SELECT SETUP FROM THE MAIN MENU", 18, 6);
  bad.put(17, 19, "PRESS ANY KEY TO CONTINUE", 18, 6);
  putHintLine(bad, "THERE WAS NO setup.dat : I IN THE MENU CHOOSES THE PORT");
  const ScreenFile atMessage = historyScreen(dir, 4);
  EXPECT_EQ(differences(bad, atMessage), "");
  EXPECT_EQ(atMessage.beeps, 1);
  EXPECT_EQ(run.screen.waits, 4);
  EXPECT_EQ(dir.read("setup.dat"), "");
  // Just the record, without title block: the run turns back at the setup before the title is put
  // in front.
  EXPECT_EQ(dir.read("output.prn"), reportEntry(kAcme));
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
}

TEST(Failures, FullDiskIsReportedAndLosesNoSelection) {
  // A catalogue whose selection is larger than the limit, and one whose selection fits while the
  // selection behind its title block does not. Both are larger than the screen file, which must
  // still be written. A save that fails keeps the earlier report whole.
  std::string large;
  // 2000 lines of about 100 bytes, some three times the 64 KiB allowed below, so the selection
  // already fails while the search is still running.
  for (int i = 0; i < 2000; ++i) large += kAcme + "\r\n";
  constexpr int kSmall = 100;
  std::string small;
  for (int i = 0; i < kSmall; ++i) small += kAcme + "\r\n";
  const std::string smallSelection = reportEntries(std::vector<std::string>(kSmall, kAcme));
  // The room left after the selection is 30 bytes, less than the title block needs. The selection
  // alone can thus be stored, and the failure comes when it is written again behind its title.
  const long limit = static_cast<long>(smallSelection.size()) + 30;
  const std::string showAll = "acme\r" + std::string(kSmall, 'k');

  {
    SCOPED_TRACE("while searching");
    ScratchDirectory dir(false);
    dir.write("catalog.dat", large);
    const ProgramRun run = runSearch(dir, "acme\r", {}, 64 * 1024);
    EXPECT_EQ(run.result.exitStatus, 1);
    // An error while searching is fatal: a message, exit status 1 and no menu. Only the last block
    // of this test, where a prompt stands between error and end, expects status 0.
    EXPECT_EQ(run.result.standardError, "kiv-g: output.prn: cannot write: File too large\n");
    EXPECT_FALSE(dir.exists("started.log"));
    EXPECT_EQ(dir.read("catalog.dat"), large);
    // The screen stays as it was when the write failed, "Searching..." and all.
    EXPECT_EQ(run.screen.textAt(15, 32, 17), "╔" + repeat("═", 14) + "╗" + " ");
    EXPECT_EQ(run.screen.textAt(16, 32, 17), "║ Searching... ║ ");
    EXPECT_EQ(run.screen.coloursAt(15, 32, 16), "2/4");
    EXPECT_EQ(run.screen.coloursAt(16, 34, 12), "19/4");
    EXPECT_EQ(run.screen.coloursAt(16, 48, 1), "8/0");
    EXPECT_EQ(run.screen.coloursAt(18, 33, 16), "8/0");
  }
  {
    SCOPED_TRACE("while saving after No");
    ScratchDirectory dir(false);
    dir.write("catalog.dat", small);
    dir.write("output.prn", "AN EARLIER REPORT\r\n");
    const ProgramRun run = runSearch(dir, showAll + "N", {}, limit);
    EXPECT_EQ(run.result.exitStatus, 1);
    EXPECT_EQ(run.result.standardError, "kiv-g: output.prn: cannot write: File too large\n");
    EXPECT_FALSE(dir.exists("started.log"));
    // The search itself succeeded, yet the earlier report is still whole. The new selection must
    // therefore not have been written over output.prn before the titled version was complete.
    EXPECT_EQ(dir.read("output.prn"), "AN EARLIER REPORT\r\n");
  }
  {
    SCOPED_TRACE("while putting the title in front for printing");
    ScratchDirectory dir(false);
    dir.write("catalog.dat", small);
    dir.write("output.prn", "AN EARLIER REPORT\r\n");
    dir.write("setup.dat", "LPT1Y\r\n");
    const ProgramRun run = runSearch(dir, showAll + "Y", {}, limit);
    EXPECT_EQ(run.result.exitStatus, 1);
    EXPECT_EQ(run.result.standardError, "kiv-g: output.prn: cannot write: File too large\n");
    EXPECT_FALSE(dir.exists("started.log"));
    EXPECT_EQ(dir.read("output.prn"), "AN EARLIER REPORT\r\n");
    // The title is put in front before anything goes to the port, so a failure at that step must
    // leave the printer without a single line.
    EXPECT_FALSE(dir.exists("lpt1.txt"));
  }
  {
    SCOPED_TRACE("while saving after Yes with no port: the prompt, a retry, then X");
    ScratchDirectory dir(false);
    dir.write("catalog.dat", small);
    dir.write("output.prn", "AN EARLIER REPORT\r\n");
    dir.write("setup.dat", "NONEY\r\n");
    // Keys after the X are left for the menu: X leaves at once, the unwritten lines given up.
    const ProgramRun run = runSearch(dir, showAll + "YkXXX", {}, limit);
    // Here the write error is put to the user as a printer error and ended by X, so the program
    // finishes normally and the menu is started.
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
    EXPECT_EQ(dir.read("started.log"), "catalog\n");
    EXPECT_EQ(dir.read("output.prn"), "AN EARLIER REPORT\r\n");
    // The question is wait 102, after the text and 100 records. The first failure and the one
    // after the retry with k are the two waits that follow, each with its beep.
    const int dialog = kSmall + 2;
    for (int wait = dialog + 1; wait <= dialog + 2; ++wait) {
      const ScreenFile prompt = historyScreen(dir, wait);
      EXPECT_EQ(prompt.textAt(17, 16, 50), "║ PRINTER ERROR : X TO EXIT : ANY KEY TO CONTINUE║") << wait;
      EXPECT_EQ(prompt.coloursAt(17, 18, 47), "18/6") << wait;
      // The prompt comes two rows below the wait box, which must still be standing. With no usable
      // port there is no print frame to cover it.
      EXPECT_EQ(prompt.textAt(15, 34, 14), "Please Wait...") << wait;
    }
    EXPECT_EQ(run.screen.waits, dialog + 2);
    EXPECT_EQ(run.screen.beeps, 2);
    // Three X were typed and the first ended the prompt. A program that asked again for further
    // lines would have used up the others.
    EXPECT_EQ(dir.read("menu-keys.txt"), "XX");
  }
}

TEST(Failures, EndOfKeysIsReportedAndStartsNothing) {
  const struct {
    const char* label;
    std::string keys;
  } cases[] = {
      {"while the text is typed", "acm"},
      {"while a record is shown", "acme\r"},
      {"at the question", "acme\rk"},
  };
  // Each case stops one wait later than the one before, so running out of keys is tried while a
  // line is typed, at a record and at the question.
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kCatalogue);
    const ProgramRun run = runSearch(dir, c.keys);
    EXPECT_EQ(run.result.exitStatus, 1) << c.label;
    EXPECT_EQ(run.result.standardError, "kiv-g: no more keys\n") << c.label;
    EXPECT_FALSE(dir.exists("started.log")) << c.label;
  }
}

}  // namespace
}  // namespace kiv::testing
