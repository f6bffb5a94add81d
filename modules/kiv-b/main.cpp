// kiv-b, the alphabetical manufacturer report: orders the letter files that kiv-a wrote by the
// second and third characters of each name, writes the report into output.prn while the bar grows
// on kiv-a's scale, removes the letter files and starts kiv-c to print the report.
#include "catalogue.h"
#include "module_main.h"
#include "printer.h"
#include "report_files.h"
#include "line_scan.h"
#include "screen_kit.h"

namespace {

using namespace kiv;

// One key of the second sort: characters 2 and 3 of the line, or character 2 alone for the keys
// "X", "Y" and "Z" (third == 0).
struct SortKey {
  char second;
  char third;

  bool matches(std::string_view line) const {
    if (third == 0) return line.size() >= 2 && line[1] == second;
    return line.size() >= 3 && line[1] == second && line[2] == third;
  }
};

// Writes the lines of the letter file that match the key, in their order there.
void writeMatchingLines(LineScan& letterFile, SortKey key, LineWriter& report) {
  letterFile.forEachLine([&](std::string_view line) {
    if (key.matches(line)) writeCatalogueEntry(report, CatalogueRecord(line));
  });
}

// The second sort of one letter: its file is read once for each of the 601 keys, "AA" ... "WZ",
// then "X", "Y", "Z". A line that matches no key (a blank or a lower-case letter in second or
// third place) is left out.
void secondSort(Files& files, char letter, LineWriter& report) {
  LineScan letterFile(files, letterFileName(letter));
  for (char second = 'A'; second <= 'W'; ++second) {
    for (char third = 'A'; third <= 'Z'; ++third) writeMatchingLines(letterFile, {second, third}, report);
  }
  for (char second : {'X', 'Y', 'Z'}) writeMatchingLines(letterFile, {second, 0}, report);
  letterFile.close();
}

void writeAlphabeticalReport(Frame& frame) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  files.ensureFileExists("output.prn");
  files.deleteFile("output.prn");
  // The letters that begin at least one line of catalog.dat: kiv-a wrote a file for each of them.
  const CatalogueInitials initials = surveyInitials(files);

  LineWriter report = files.openForAppending("output.prn");
  writeTitleBlock(report, " MANUFACTURERS IN ALPHABETICAL ORDER ");
  int lettersDone = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (initials.begins(letter)) secondSort(files, letter, report);
    // One cell per letter on kiv-a's scale, also for a letter without records.
    drawProgressBar(console, 13, 35, ++lettersDone, colours::kValue);
  }
  files.closeAll();
  removeLetterFiles(files);
  frame.startProgram("kiv-c");
}

}  // namespace

int main(int argc, char** argv) {
  constexpr kiv::ProgramInfo kProgram{
      "kiv-b",
      "kiv-b writes the alphabetical list of the manufacturers' catalogues into\n"
      "output.prn from the letter files that kiv-a left, removes them and starts\n"
      "kiv-c to print the list. It is one step of the manufacturers' catalogue suite,\n"
      "working in the current folder. kiv-a starts it, and the menu program catalog\n"
      "starts kiv-a (entry E).\n"
      "Start catalog there instead of running kiv-b on its own.\n"};
  return kiv::runModule(kProgram, writeAlphabeticalReport, argc, argv);
}
