// kiv-g, the search module: the user types a piece of text (Escape goes back to the menu); every
// record of catalog.dat whose line holds it goes into output.prn as a catalogue entry while the
// count runs on the screen. The records found are shown one per key, printed on request, and kept
// in output.prn behind the title " SELECTED RECORDS "; then the menu again.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue.h"
#include "line_editor.h"
#include "numbers.h"
#include "printer.h"
#include "printing_module_main.h"
#include "record_box.h"
#include "screen_kit.h"
#include "search_panel.h"
#include "text.h"

namespace {

using namespace kiv;

constexpr std::size_t kLongestSearchText = 35;
constexpr std::string_view kTitle = kSelectedRecordsTitle;
constexpr Colours kKeyColours{14, 6};
constexpr Colours kRecordNumberColours{0, 4};

const std::string kSearchFieldRow = " SEARCH FOR " + std::string(kLongestSearchText, '.') + " ";

void drawSearchScreen(TextConsole& console) {
  fillPanel(console, 7, 4, 15, 74, colours::kPanel);
  drawPopup(console, 7, 16, 50,
            {" LIST SELECTED RECORDS                          ", std::string(48, ' '), kSearchFieldRow},
            colours::kFrame);
}

// The search field over the dots of the field row. Its text may run past them: a text too long is
// refused only once it is entered, and what was typed past the frame's shadow stays on the screen.
// The whole line is one key wait, as a typed line of the scripted console.
constexpr LineField kSearchField{.place = {10, 29, kLongestSearchText}, .waits = LineWaits::kWholeLine};

// The text is taken as typed, blanks and commas included; only its letters are made capitals.
// A text too long for the field is refused with a beep and asked for again. std::nullopt when the
// user leaves with Escape.
std::optional<std::string> readSearchText(TextConsole& console) {
  showHintLine(console, "TYPE UP TO 35 CHARACTERS TO LOOK FOR : ENTER SEARCHES : ESC LEAVES");
  for (;;) {
    console.setColour(colours::kValue);
    console.moveCursor(10, 29);
    // Sets the cursor's shape; the line editor shows it only while the text is typed.
    console.showCursor();
    console.hideCursor();
    const std::optional<std::string> typed = editLine(console, kSearchField, "");
    if (!typed) return std::nullopt;
    const std::string text = upperCase(*typed);
    if (text.size() <= kLongestSearchText) {
      writeAt(console, 10, 29, text, colours::kValue);
      return text;
    }
    console.beep();
    showHintLine(console, "THAT TEXT IS LONGER THAN 35 CHARACTERS : TYPE A SHORTER ONE AND ENTER");
    // What was typed past the frame's shadow stays on the screen.
    writeAt(console, 10, 16, frameInner(kSearchFieldRow), colours::kFrame);
    writeAt(console, 10, 66, " ", colours::kShadow);
  }
}

void showSearching(TextConsole& console) {
  drawBox(console, 15, 32, 16, {std::string(14, ' ')}, colours::kSmallPopup);
  showStatusWord(console, 16, 34, "Searching...", colours::kPopupStatus);
  drawShadow(console, 15, 32, 3, 16);
  showHintLine(console, "");
}

void eraseSearching(TextConsole& console) {
  fillPanel(console, 15, 32, 3, 17, colours::kPanel);
  fillPanel(console, 18, 33, 1, 17, colours::kPanel);
}

// A plain substring test on the line as stored, so that every character of the text matches only
// itself. The empty text is held by every line that is not empty.
bool holdsText(std::string_view line, std::string_view text) {
  return !line.empty() && line.find(text) != std::string_view::npos;
}

// Writes the entry of every record that holds the text into the selection, in the order of
// catalog.dat, and returns their number. The count on the screen changes with every record found,
// and only then.
long long selectRecords(Files& files, TextConsole& console, std::string_view searchText, WorkFileDraft& draft) {
  files.ensureFileExists("catalog.dat");
  LineWriter selection = draft.openForAppending();
  LineReader catalogue = files.openForReading("catalog.dat");
  long long found = 0;
  writeAt(console, 8, 47, "RECORDS FOUND:", colours::kFrame);
  writeAt(console, 8, 61, "0", colours::kValue);
  std::string_view line;
  while (catalogue.next(line)) {
    if (!holdsText(line, searchText)) continue;
    writeCatalogueEntry(selection, CatalogueRecord(line));
    ++found;
    writeAt(console, 8, 61, formatNumber(found), colours::kValue);
  }
  files.closeAll();
  return found;
}

// output.prn is left empty, as a selection of no records.
[[noreturn]] void reportNothingFound(Frame& frame) {
  TextConsole& console = frame.console();
  frame.files().startAfresh("output.prn").commit();
  console.beep();
  console.hideCursor();
  drawPopup(console, 14, 31, 20, {" NO RECORDS FOUND ", "  Press Any Key   "}, colours::kSmallPopup);
  showHintLine(console, "NO RECORD HOLDS THAT TEXT : " + std::string(kBackToTheMenu));
  console.waitForKey();
  fillPanel(console, 14, 31, 5, 21, colours::kPanel);
  frame.startProgram("catalog");
}

void drawRecordFrame(TextConsole& console) {
  drawRecordBox(console);
  showStatusWord(console, 19, 34, "Press Any Key", kKeyColours);
  drawShadow(console, 14, 12, 6, 59);
}

void showRecordNumber(TextConsole& console, long long number, long long count) {
  showStatusWord(console, 21, 29, " RECORD : " + formatNumber(number) + " of " + formatNumber(count) + " ",
                 kRecordNumberColours);
}

// The records of the selection one by one, five lines each, one key per record; Escape ends the
// display at once.
void showSelectedRecords(Frame& frame, long long count, WorkFileDraft& draft) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  LineReader selection = draft.openForReading();
  std::string_view line;
  auto nextLine = [&] { return selection.next(line) ? line : std::string_view(); };
  for (long long number = 1; number <= count; ++number) {
    if (!selection.next(line)) break;
    showRecordNumber(console, number, count);
    console.hideCursor();
    showRecordField(console, recordBox::kName, line);
    showRecordField(console, recordBox::kProductTypes, nextLine());
    showRecordField(console, recordBox::kTelephone, nextLine());
    // The date line is the month field, a blank and the year field; a record cut short in its
    // month has no year, so the year is never taken from the month's characters.
    const std::string_view date = nextLine();
    showRecordField(console, recordBox::kMonth, date.substr(0, date.empty() ? 0 : std::min<std::size_t>(date.size() - 1, 9)));
    showRecordField(console, recordBox::kYear, date.size() > 10 ? date.substr(10) : std::string_view());
    nextLine();
    // Escape leaves a long selection early for the print question; any other key goes on.
    showHintLine(console, number < count ? "ANY KEY SHOWS THE NEXT RECORD : ESC GOES TO THE PRINT QUESTION"
                                         : "ANY KEY GOES TO THE PRINT QUESTION");
    if (console.readKey().isEscape()) break;
  }
  files.closeAll();
  showRecordNumber(console, count, count);
}

bool askPrintSelected(TextConsole& console) {
  fillPanel(console, 14, 12, 8, 60, colours::kPanel);
  showHintLine(console, "Y PRINTS THE RECORDS FOUND : N GOES BACK TO THE MENU WITHOUT PRINTING");
  return askYesNo(console, 14, 27, colours::kFrame, kKeyColours, " Print Selected Records ?");
}

// Copies the entries of the selection behind what is already written to the new output.prn (the
// title block, or nothing), which replaces the old file in one step when committed: at no moment is
// there no output.prn, and a failure on the way leaves the old one as it was.
void copySelection(WorkFileDraft& draft, ReplacementFile& report) {
  LineReader selection = draft.openForReading();
  std::string_view line;
  while (selection.next(line)) report.writeLine(line);
  selection.close();
  report.commit();
}

// The selection behind its title, in place. The search leaves no temp.dat behind, not even one
// that an earlier run left.
void finishTitledSelection(Files& files, WorkFileDraft& draft, ReplacementFile& titled) {
  copySelection(draft, titled);
  if (files.exists("temp.dat")) files.deleteFile("temp.dat");
}

// Prints the selection under its title when the setup names a port. Returns whether output.prn
// already begins with the title block (the file as printed).
bool printSelection(Frame& frame, WorkFileDraft& draft) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  const PrintPanel& panel = kSearchPanel;
  const std::string blank(48, ' ');
  drawPopup(console, 14, 16, 50, {blank, blank, blank}, panel.panelColours);
  const PrinterSetup setup = readPrinterSetup(files);
  // The bad-setup screen ends the module: the selection is kept first, without its title.
  if (setup.isBad()) {
    ReplacementFile plain = files.startAfresh("output.prn");
    copySelection(draft, plain);
  }
  if (!openPrinterPort(frame, panel, setup)) {
    // Nothing to print on: the selection is saved as after the answer No.
    armPrinterErrorHandling(frame, panel);
    return false;
  }
  showPrintingStart(frame, panel);

  ReplacementFile titled = files.startAfresh("output.prn");
  writeTitleBlock(titled, kTitle);
  showStatusWord(console, panel.statusRow, 37, "1% Complete", panel.panelColours);
  finishTitledSelection(files, draft, titled);

  armPrinterErrorHandling(frame, panel);
  printTextFile(frame, "output.prn", panel);
  return true;
}

[[noreturn]] void saveSelection(Frame& frame, WorkFileDraft& draft, bool titleInFront) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  fillPanel(console, 14, 12, 6, 60, colours::kPanel);
  showPleaseWaitPopup(console);
  showHintLine(console, "");
  if (!titleInFront) {
    ReplacementFile titled = files.startAfresh("output.prn");
    writeTitleBlock(titled, kTitle);
    finishTitledSelection(files, draft, titled);
  }
  frame.startProgram("catalog");
}

void searchCatalogue(Frame& frame) {
  TextConsole& console = frame.console();
  drawSearchScreen(console);
  const std::optional<std::string> searchText = readSearchText(console);
  // Escape: back to the menu with nothing searched and output.prn as it was.
  if (!searchText) frame.startProgram("catalog");
  showSearching(console);
  // Counts are kept wider than the 16 bits of the old design, so a catalogue past 32,767 lines
  // shows its true figures.
  // The plain selection is shown from a draft of its own; output.prn changes only once, to the
  // selection under its title (or to an empty file when nothing was found). In a folder that
  // refuses it the draft is kept outside any folder, so the search and the records found still
  // show; the save of output.prn is then the step that says the folder cannot take it.
  WorkFileDraft selection(frame.files(), "output.prn", WorkFileDraft::Start::kEmpty,
                          WorkFileDraft::WhereRefused::kKeepUnnamed);
  const long long found = selectRecords(frame.files(), console, *searchText, selection);
  eraseSearching(console);
  if (found == 0) reportNothingFound(frame);

  drawRecordFrame(console);
  showSelectedRecords(frame, found, selection);
  const bool titleInFront = askPrintSelected(console) && printSelection(frame, selection);
  saveSelection(frame, selection, titleInFront);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr kiv::ProgramInfo kProgram{
      "kiv-g",
      "kiv-g searches the records of catalog.dat for a piece of text, shows those\n"
      "found one by one and prints them on request; then it starts catalog again. It\n"
      "is one step of the manufacturers' catalogue suite, working in the current\n"
      "folder. The menu program catalog starts it (entry D, SEARCH REFERENCES).\n"
      "Start catalog there instead of running kiv-g on its own.\n"};
  return kiv::runPrintingModule(kProgram, searchCatalogue, argc, argv);
}
