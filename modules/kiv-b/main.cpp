// kiv-b, the alphabetical manufacturer report: writes the names that begin with no letter first,
// then orders the letter files that kiv-a wrote by the second and third characters of each name,
// writes the report into output.prn while the bar grows on kiv-a's scale, removes the letter files
// and starts kiv-c to print the report.
#include "catalogue.h"
#include "letter_files.h"
#include "line_scan.h"
#include "module_main.h"
#include "printer.h"
#include "screen_kit.h"

namespace {

using namespace kiv;

// The keys of the second sort, in report order: a second character that is not a letter (or
// none); then for each second letter A to W a third character that is not a letter (or none)
// followed by the third letters A to Z; then the second letters X, Y and Z, whose third character
// is not looked at. A lower-case letter counts as its capital. For names of three capitals these
// are the keys "AA" ... "WZ", "X", "Y", "Z" in the order they always had.
constexpr int kThirdCharacters = 27;  // not a letter, then A to Z
constexpr int kLastWithThird = 23;    // W
constexpr int kSortKeys = 1 + kLastWithThird * kThirdCharacters + 3;

int sortKey(std::string_view line) {
  const int second = letterRankAt(line, 1);
  if (second == 0) return 0;
  if (second > kLastWithThird) return 1 + kLastWithThird * kThirdCharacters + (second - kLastWithThird - 1);
  return 1 + (second - 1) * kThirdCharacters + letterRankAt(line, 2);
}

// The second sort of one letter: its file is read once for each key, and the lines of the key are
// written in their order there. Every line matches exactly one key.
void secondSort(Files& files, int letter, OutputFile& report) {
  LineScan letterFile(files, letterFileName(letter));
  for (int key = 0; key < kSortKeys; ++key) {
    letterFile.forEachLine([&](std::string_view line) {
      if (sortKey(line) == key) writeCatalogueEntry(report, CatalogueRecord(line));
    });
  }
  letterFile.close();
}

// The names that begin with no letter (a digit, a blank, punctuation, an accented letter) come
// before A, in their order in catalog.dat.
void writeNotALetter(Files& files, OutputFile& report) {
  readEachLine(files, letterFileName(kNotALetter),
               [&](std::string_view line) { writeCatalogueEntry(report, CatalogueRecord(line)); });
}

void writeAlphabeticalReport(Frame& frame) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  // The groups that hold at least one line of catalog.dat: kiv-a wrote a file for each of them.
  const CatalogueInitials initials = surveyInitials(files);

  // The report is a new version of output.prn, which takes the old one's place only when it is
  // complete: a failure on the way leaves the previous report as it was.
  ReplacementFile report = files.startAfresh("output.prn");
  writeTitleBlock(report, kAlphabeticalListTitle);
  if (initials.has(kNotALetter)) writeNotALetter(files, report);
  for (int letter = 1; letter < kInitialGroups; ++letter) {
    if (initials.has(letter)) secondSort(files, letter, report);
    // One cell per letter on kiv-a's scale, also for a letter without records.
    drawProgressBar(console, 13, 35, letter, colours::kValue);
  }
  report.commit();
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
