// kiv-a, the first sort of the alphabetical list: splits the lines of catalog.dat by their first
// character into the letter files a.d ... z.d, leaves the title box with the scale of the bar for
// the second sort, and starts kiv-b.
#include "module_main.h"
#include "report_files.h"
#include "line_scan.h"
#include "screen_kit.h"

namespace {

using namespace kiv;

void drawTitleBox(TextConsole& console) {
  fillPanel(console, 7, 4, 14, 74, colours::kPanel);
  const std::string blank(49, ' ');
  drawPopup(console, 10, 16, 51, {" PRINT MANUFACTURER'S CATALOGUES ALPHABETICALLY  ", blank, blank, blank},
            colours::kFrame);
  showStatusWord(console, 13, 18, "Searching...", colours::kValue);
}

// The lines that begin with the capital are appended, unchanged and in their order, to its letter
// file. The old module opened and closed the letter file for every line, which costs far more
// than reading the catalogue again: so the catalogue is read once per letter instead, with that
// letter's file open from its first line to its last and no other letter file open.
void writeLetterFile(Files& files, char capital) {
  LineWriter letterFile = files.openForAppending(letterFileName(capital));
  readEachLine(files, "catalog.dat", [&](std::string_view line) {
    if (!line.empty() && line[0] == capital) letterFile.writeLine(line);
  });
  letterFile.close();
}

void firstSort(Frame& frame) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  drawTitleBox(console);
  files.ensureFileExists("catalog.dat");
  // Every line is a record; the count is kept wider than the old 16 bits, so a catalogue of more
  // than 32,767 lines is sorted like any other.
  const CatalogueInitials initials = surveyInitials(files);
  if (initials.lines == 0) showNoRecordsFound(frame);

  showStatusWord(console, 13, 18, std::string(13, ' '), colours::kFrame);
  showStatusWord(console, 13, 18, "First Sort...", colours::kValue);
  removeLetterFiles(files);
  for (char capital = 'A'; capital <= 'Z'; ++capital) {
    if (initials.begins(capital)) writeLetterFile(files, capital);
  }

  // The scale of kiv-b's bar: "0%" in columns 33-34, one blank column per letter, "100%" in 61-64.
  showStatusWord(console, 13, 17, std::string(13, ' '), colours::kFrame);
  showStatusWord(console, 13, 18, "Second Sort...", colours::kValue);
  showStatusWord(console, 13, 32, " 0%" + std::string(26, ' ') + "100%", colours::kFrame);
  frame.startProgram("kiv-b");
}

}  // namespace

int main() { return kiv::runModule("kiv-a", firstSort); }
