// kiv-a, the first sort of the alphabetical list: splits the lines of catalog.dat by their first
// character into the letter files a.d ... z.d (a lower-case initial with its capital) and 0.d for
// the names that begin with no letter, leaves the title box with the scale of the bar for
// the second sort, and starts kiv-b.
#include <array>
#include <optional>
#include <string>

#include "letter_files.h"
#include "line_scan.h"
#include "module_main.h"
#include "screen_kit.h"

namespace {

using namespace kiv;

void drawTitleBox(TextConsole& console) {
  drawReportTitleBox(console, " PRINT MANUFACTURER'S CATALOGUES ALPHABETICALLY  ");
  showStatusWord(console, 13, 18, "Searching...", colours::kValue);
  // No key does anything while the list is made.
  showHintLine(console, "");
}

// The letter files, written as the catalogue is read once. The old module opened and closed the
// letter file for every line it appended; here the lines of each letter gather in a buffer of
// their own and go to their file a block at a time, opened for appending and closed again, so
// besides catalog.dat at most one letter file is open at any time, the files come out byte for
// byte the same, and the memory used does not grow with the catalogue. Each letter file is built
// as a draft and put in place when the whole catalogue has been read, so after a failure a letter
// file is either whole or not there.
class LetterFiles {
 public:
  explicit LetterFiles(Files& files) : files_(files) {}

  void append(int group, std::string_view line) {
    std::string& lines = pending_[static_cast<std::size_t>(group)];
    lines.append(line).append("\r\n");
    if (lines.size() >= kBlock) write(group);
  }
  void writeAll() {
    for (int group = 0; group < kInitialGroups; ++group) write(group);
    for (std::optional<WorkFileDraft>& draft : drafts_) {
      if (draft) draft->putInPlace();
    }
  }

 private:
  static constexpr std::size_t kBlock = 16 * 1024;

  void write(int group) {
    std::string& lines = pending_[static_cast<std::size_t>(group)];
    if (lines.empty()) return;
    std::optional<WorkFileDraft>& draft = drafts_[static_cast<std::size_t>(group)];
    if (!draft) draft.emplace(files_, letterFileName(group));
    LineWriter letterFile = draft->openForAppending();
    letterFile.write(lines);
    letterFile.close();
    lines.clear();
  }

  Files& files_;
  std::array<std::string, kInitialGroups> pending_;
  std::array<std::optional<WorkFileDraft>, kInitialGroups> drafts_;
};

void firstSort(Frame& frame) {
  TextConsole& console = frame.console();
  Files& files = frame.files();
  drawTitleBox(console);
  files.ensureFileExists("catalog.dat");
  // Every line is a record; the count is kept wider than the old 16 bits, so a catalogue of more
  // than 32,767 lines is sorted like any other.
  const CatalogueInitials initials = surveyInitials(files);
  if (initials.lines == 0) showNoRecordsFound(frame);

  writeAt(console, 13, 18, std::string(13, ' '), colours::kFrame);
  showStatusWord(console, 13, 18, "First Sort...", colours::kValue);
  removeLetterFiles(files);
  LetterFiles letters(files);
  // Every line that names a manufacturer goes into the file of its group; an empty line, or one
  // whose name is all blanks, into none.
  readEachLine(files, "catalog.dat", [&](std::string_view line) {
    if (const std::optional<int> group = initialGroup(line)) letters.append(*group, line);
  });
  letters.writeAll();

  // The scale of kiv-b's bar: "0%" in columns 33-34, one blank column per letter, "100%" in 61-64.
  writeAt(console, 13, 17, std::string(13, ' '), colours::kFrame);
  showStatusWord(console, 13, 18, "Second Sort...", colours::kValue);
  writeAt(console, 13, 32, " 0%" + std::string(26, ' ') + "100%", colours::kFrame);
  frame.startProgram("kiv-b");
}

}  // namespace

int main(int argc, char** argv) {
  constexpr kiv::ProgramInfo kProgram{
      "kiv-a",
      "kiv-a sorts the records of catalog.dat by their first letter into the letter\n"
      "files a.d to z.d, the first step of the alphabetical list, and starts kiv-b.\n"
      "It is one step of the manufacturers' catalogue suite, working in the current\n"
      "folder. The menu program catalog starts it (entry E, PRINT ALPHABETICAL LIST\n"
      "OF MANUFACTURERS NAMES).\n"
      "Start catalog there instead of running kiv-a on its own.\n"};
  return kiv::runModule(kProgram, firstSort, argc, argv);
}
