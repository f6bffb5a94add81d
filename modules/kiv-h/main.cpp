// kiv-h, the product help file builder: rebuilds records.hlp with the product types whose first
// letter is A to O, group by group, while the bar in the title box grows; leaves the number of
// lines it wrote in temp.dat and starts kiv-j, which carries on the bar with P to Z.
#include "module_main.h"
#include "product_help.h"
#include "screen_kit.h"

namespace {

using namespace kiv;

// Every line is a record, an empty one included.
long long countRecords(Files& files) {
  files.ensureFileExists("catalog.dat");
  LineReader catalogue = files.openForReading("catalog.dat");
  long long records = 0;
  std::string_view line;
  while (catalogue.next(line)) ++records;
  catalogue.close();
  return records;
}

void buildProductHelp(Frame& frame) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  // The cursor stays as the menu left it.
  fillPanel(console, 7, 4, 14, 74, colours::kPanel);
  const std::string blank(49, ' ');
  drawPopup(console, 10, 16, 51, {" UPDATING PRODUCT HELP FILE                      ", blank, blank, blank},
            colours::kFrame);
  showStatusWord(console, 13, 18, "Searching...", colours::kValue);

  if (countRecords(files) == 0) showNoRecordsFound(frame);
  showBuildScale(console);

  LineWriter help = files.startAfresh(kProductHelpFile);
  const LetterSurvey survey = surveyProductLetters(files, kBuilderLetters);
  HelpFileBuild build{.console = console, .total = survey.total, .handedOver = 0};
  for (char letter = kBuilderLetters.first; letter <= kBuilderLetters.last; ++letter) {
    if (survey.has(letter)) writeLetterGroups(files, help, letter, build);
    // No redraw after the last letter: kiv-j's first one comes next.
    if (letter != kBuilderLetters.last) showBuildProgress(console, build.done(), build.total);
  }
  help.close();

  writeHandoffCount(files, build.written);
  frame.startProgram("kiv-j");
}

}  // namespace

int main() { return kiv::runModule("kiv-h", buildProductHelp); }
