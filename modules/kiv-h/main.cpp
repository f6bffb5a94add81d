// kiv-h, the product help file builder: rebuilds records.hlp with the product types that begin
// with no letter and those whose first letter is A to O, group by group, while the bar in the
// title box grows; leaves the number of lines it wrote in temp.dat and starts kiv-j, which
// carries on the bar with P to Z.
#include "line_scan.h"
#include "module_main.h"
#include "product_help.h"
#include "screen_kit.h"

namespace {

using namespace kiv;

void buildProductHelp(Frame& frame) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  // The cursor stays as the menu left it.
  drawReportTitleBox(console, " UPDATING PRODUCT HELP FILE                      ");
  showStatusWord(console, 13, 18, "Searching...", colours::kValue);
  // No key does anything while the list is made.
  showHintLine(console, "");

  // Every line is a record, an empty one included.
  files.ensureFileExists("catalog.dat");
  if (countLines(files, "catalog.dat") == 0) showNoRecordsFound(frame);
  showBuildScale(console);

  ReplacementFile help = files.startAfresh(kProductHelpFile);
  const LetterSurvey survey = surveyProductLetters(files, kBuilderLetters);
  HelpFileBuild build{.console = console, .total = survey.total, .handedOver = 0};
  // The fields that begin with no letter come first, before A.
  if (survey.hasNotALetter()) writeNotALetterGroup(files, help, build);
  showBuildProgress(console, build.done(), build.total);
  for (char letter = kBuilderLetters.first; letter <= kBuilderLetters.last; ++letter) {
    if (survey.has(letter)) writeLetterGroups(files, help, letter, build);
    // No redraw after the last letter: kiv-j's first one comes next.
    if (letter != kBuilderLetters.last) showBuildProgress(console, build.done(), build.total);
  }
  help.commit();

  writeHandoffCount(files, build.written);
  frame.startProgram("kiv-j");
}

}  // namespace

int main(int argc, char** argv) {
  constexpr kiv::ProgramInfo kProgram{
      "kiv-h",
      "kiv-h builds the product help file records.hlp from the product types of\n"
      "catalog.dat, A to O, and starts kiv-j, which adds P to Z and shows the list.\n"
      "It is one step of the manufacturers' catalogue suite, working in the current\n"
      "folder. The menu program catalog starts it (entry H, LIST PRODUCT TYPES).\n"
      "Start catalog there instead of running kiv-h on its own.\n"};
  return kiv::runModule(kProgram, buildProductHelp, argc, argv);
}
