// kiv-e, the record counter: a pop-up over the main menu counts the lines of catalog.dat while
// the figure runs, waits for a key and goes back to the menu.
#include <string>

#include "line_scan.h"
#include "module_main.h"
#include "running_count.h"
#include "screen_kit.h"

namespace {

using namespace kiv;

void countRecords(Frame& frame) {
  TextConsole& console = frame.console();
  console.hideCursor();
  drawMenuBackdrop(console);
  const std::string blank(21, ' ');
  drawPopup(console, 10, 28, 23, {"  NUMBER OF RECORDS  ", blank, "  =                  ", blank}, colours::kFrame);
  writeAt(console, 13, 33, "0", colours::kValue);
  showHintLine(console, "");

  Files& files = frame.files();
  files.ensureFileExists("catalog.dat");
  // Every line is a record, an empty one included. The count is kept wider than the 16 bits of
  // the old design, so a larger catalogue shows its true figure.
  // The figure runs as the file is read, brought up to date once a block of the file; only the
  // digits that changed are written.
  RunningCount count;
  countLines(files, "catalog.dat", [&](long long lines) {
    const RunningCount::Changes change = count.add(lines);
    console.moveCursor(13, 33 + static_cast<int>(change.from));
    console.writeText(change.text);
    if (change.cursor != change.from + change.text.size()) console.moveCursor(13, 33 + static_cast<int>(change.cursor));
  });
  files.closeAll();

  showStatusWord(console, 15, 33, "Press Any Key", colours::kFrame);
  showHintLine(console, "EVERY LINE OF catalog.dat IS A RECORD : " + std::string(kBackToTheMenu));
  console.waitForKey();
  frame.startProgram("catalog");
}

}  // namespace

int main(int argc, char** argv) {
  constexpr kiv::ProgramInfo kProgram{
      "kiv-e",
      "kiv-e counts the records of catalog.dat and shows the figure; after a key it\n"
      "starts catalog again. It is one step of the manufacturers' catalogue suite,\n"
      "working in the current folder. The menu program catalog starts it (entry G,\n"
      "NUMBER OF RECORDS).\n"
      "Start catalog there instead of running kiv-e on its own.\n"};
  return kiv::runModule(kProgram, countRecords, argc, argv);
}
