// kiv-j, the product type viewer: appends the product types whose first letter is P to Z to the
// records.hlp that kiv-h began, carrying on kiv-h's bar; thins out repeated lines; shows the list
// ten lines a page; and, when asked to, prints it under its title through output.prn before
// going back to the menu.
#include <string>
#include <vector>

#include "catalogue.h"
#include "line_scan.h"
#include "printer.h"
#include "printing_module_main.h"
#include "product_help.h"
#include "product_type_panel.h"
#include "screen_kit.h"

namespace {

using namespace kiv;

constexpr Colours kHotLetter{14, 2};

// The page rows of the viewing box and the width of a product-type field.
constexpr int kFirstPageRow = 10;
constexpr int kLastPageRow = 19;
constexpr int kPageColumn = 23;
constexpr std::size_t kFieldWidth = CatalogueRecord::kProductTypes.width;

void finishBuild(TextConsole& console, Files& files, WorkFileDraft& draft) {
  const long long handedOver = readHandoffCount(files);
  LineWriter help = draft.openForAppending();
  files.ensureFileExists("catalog.dat");
  const LetterSurvey survey = surveyProductLetters(files, kViewerLetters);
  HelpFileBuild build{.console = console, .total = survey.total, .handedOver = handedOver};
  for (char letter = kViewerLetters.first; letter <= kViewerLetters.last; ++letter) {
    if (survey.has(letter)) writeLetterGroups(files, help, letter, build);
    if (letter == kViewerLetters.last) files.closeAll();
    showBuildProgress(console, build.done(), build.total);
  }
  showBuildComplete(console);
}

// False when the user left the pages with Escape: the page shown stays under the print question.
bool waitForNextPage(TextConsole& console) {
  showStatusWord(console, 20, 28, "Press Any Key to Continue", colours::kFrame);
  showHintLine(console, "ANY KEY SHOWS THE NEXT PAGE : ESC GOES TO THE PRINT QUESTION");
  if (console.readKey().isEscape()) return false;
  writeAt(console, 20, 20, frameBottom(41), colours::kFrame);
  for (int row = kFirstPageRow; row <= kLastPageRow; ++row) {
    writeAt(console, row, kPageColumn, std::string(kFieldWidth, ' '), colours::kFrame);
  }
  return true;
}

// Every key turns the page, and there is no way back; Escape leaves a long list early and goes
// straight to the print question.
void showProductTypePages(TextConsole& console, Files& files) {
  fillPanel(console, 10, 16, 7, 52, colours::kPanel);
  std::vector<std::string> inner(12, std::string(39, ' '));
  inner[0] = "  VIEW PRODUCT TYPES ALPHABETICALLY    ";
  drawPopup(console, 7, 20, 41, inner, colours::kFrame);

  const long long lines = countLines(files, kProductHelpFile);
  LineReader help = files.openForReading(kProductHelpFile);
  long long shown = 0;
  int row = kFirstPageRow;
  std::string_view line;
  while (shown < lines && help.next(line)) {
    if (row > kLastPageRow) {
      if (!waitForNextPage(console)) {
        files.closeAll();
        return;
      }
      row = kFirstPageRow;
    }
    // A line is one field; a longer line in a hand-edited file must not run over the frame.
    writeAt(console, row++, kPageColumn, line.substr(0, kFieldWidth), colours::kValue);
    ++shown;
  }
  files.closeAll();
  showStatusWord(console, 20, 28, "Press Any Key to Continue", colours::kFrame);
  showHintLine(console, "THE LAST PAGE : ANY KEY GOES TO THE PRINT QUESTION");
  console.waitForKey();
}

// "Y" or "N", in either case; any other key is no answer and the question waits on.
char askPrintList(TextConsole& console) {
  showHintLine(console, "Y PRINTS THE LIST : N GOES BACK TO THE MENU WITHOUT PRINTING");
  return askYesNo(console, 12, 26, colours::kGreenFrame, kHotLetter, " Print Selected Records ?") ? 'Y' : 'N';
}

[[noreturn]] void leaveWithoutPrinting(Frame& frame) {
  TextConsole& console = frame.console();
  showPleaseWait(console, 13, 31);
  writeAt(console, 15, 30, "Y", colours::kGreenFrame);
  showHintLine(console, "");
  frame.startProgram("catalog");
}

[[noreturn]] void printProductTypeList(Frame& frame) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  const PrintPanel& panel = kProductTypePanel;
  const std::string blank(34, ' ');
  drawPopup(console, 12, 22, 36, {blank, blank, blank}, panel.panelColours);
  showPrintingStart(frame, panel);

  ReplacementFile report = files.startAfresh("output.prn");
  LineReader help = files.openForReading(kProductHelpFile);
  writeTitleBlock(report, kProductTypesTitle);
  std::string_view line;
  while (help.next(line)) report.writeLine(line);
  report.commit();
  files.closeAll();
  showPercentComplete(console, panel.statusRow, panel.panelColours, PercentPhase::kStart, 0);

  // Armed first, so that a port that fails to open gets the prompt and its retry. A port that is
  // none of the four leaves no channel: every line then fails at the prompt until X.
  armPrinterErrorHandling(frame, panel);
  openPrinterPort(frame, panel);
  printTextFile(frame, "output.prn", panel);
  frame.startProgram("catalog");
}

void viewProductTypes(Frame& frame) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  console.hideCursor();
  // Nothing is drawn before the bar grows on in kiv-h's title box. The list is built and thinned
  // in a draft that begins as kiv-h's records.hlp and takes its place when thinned: a failure on
  // the way leaves kiv-h's file as it was.
  WorkFileDraft help(files, kProductHelpFile, WorkFileDraft::Start::kAsTheFile);
  finishBuild(console, files, help);
  removeAdjacentDuplicates(files, help);
  help.putInPlace();
  showProductTypePages(console, files);
  if (askPrintList(console) == 'N') leaveWithoutPrinting(frame);
  printProductTypeList(frame);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr kiv::ProgramInfo kProgram{
      "kiv-j",
      "kiv-j adds the product types P to Z to the records.hlp that kiv-h began, shows\n"
      "the list page by page and prints it on request; then it starts catalog again.\n"
      "It is one step of the manufacturers' catalogue suite, working in the current\n"
      "folder. kiv-h starts it, and the menu program catalog starts kiv-h (entry H).\n"
      "Start catalog there instead of running kiv-j on its own.\n"};
  return kiv::runPrintingModule(kProgram, viewProductTypes, argc, argv);
}
