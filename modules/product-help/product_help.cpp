#include "product_help.h"

#include <optional>
#include <string>

#include "catalogue.h"
#include "line_scan.h"
#include "numbers.h"
#include "screen_kit.h"
#include "text.h"

namespace kiv {
namespace {

constexpr std::string_view kCatalogue = "catalog.dat";

constexpr int kBarRow = 13;
constexpr int kBarColumn = 32;
constexpr int kBarCells = 29;

// The place of the product types in a catalogue line: characters 36 and 37 pick the group.
constexpr std::size_t kFirstLetter = CatalogueRecord::kProductTypes.start;
constexpr std::size_t kSecondLetter = kFirstLetter + 1;

// The product types of a line, or nothing when its field is all blanks (or the line ends before).
std::optional<std::string_view> productTypesOf(std::string_view line) {
  const std::string_view field = CatalogueRecord(line).productTypes();
  if (field.find_first_not_of(' ') == std::string_view::npos) return std::nullopt;
  return field;
}

// A count that a hand-edited temp.dat cannot push past what the bar's arithmetic takes.
constexpr long long kLargestHandoff = 1'000'000'000'000LL;

}  // namespace

LetterSurvey surveyProductLetters(Files& files, LetterRange range) {
  LetterSurvey survey;
  LineScan catalogue(files, kCatalogue);
  catalogue.forEachLine([&](std::string_view line) {
    if (!productTypesOf(line)) return;
    ++survey.total;
    const int rank = letterRankAt(line, kFirstLetter);
    const bool inRange =
        rank == 0 ? range.notALetter : rank >= letterRank(range.first) && rank <= letterRank(range.last);
    if (inRange) survey.present[static_cast<std::size_t>(rank)] = true;
  });
  catalogue.close();
  return survey;
}

void writeLetterGroups(Files& files, OutputFile& help, char letter, HelpFileBuild& build) {
  const int first = letterRank(letter);
  // Second character 0 (not a letter, or none), then A to Z.
  for (int second = 0; second <= 26; ++second) {
    LineScan catalogue(files, kCatalogue);
    catalogue.forEachLine([&](std::string_view line) {
      if (letterRankAt(line, kFirstLetter) != first || letterRankAt(line, kSecondLetter) != second) return;
      if (const std::optional<std::string_view> field = productTypesOf(line)) {
        help.writeLine(*field);
        ++build.written;
      }
    });
    catalogue.close();
    if (second == letterRank('M')) showBuildProgress(build.console, build.done(), build.total);
  }
}

void writeNotALetterGroup(Files& files, OutputFile& help, HelpFileBuild& build) {
  readEachLine(files, kCatalogue, [&](std::string_view line) {
    if (letterRankAt(line, kFirstLetter) != 0) return;
    if (const std::optional<std::string_view> field = productTypesOf(line)) {
      help.writeLine(*field);
      ++build.written;
    }
  });
}

void showBuildProgress(TextConsole& console, long long done, long long total) {
  // Nothing counted, nothing to show: a share of no lines has no size.
  if (total <= 0) return;
  // In whole numbers, so that a half is a true half: 2 of 4 lines are 14.5 cells, shown as 14.
  const long long cells = done >= total ? kBarCells : roundedShare(done, total, kBarCells);
  drawProgressBar(console, kBarRow, kBarColumn, static_cast<int>(cells), colours::kValue);
}

void showBuildScale(TextConsole& console) {
  writeAt(console, kBarRow, 16, frameInner(std::string(13, ' ') + "0%" + std::string(29, ' ') + "100% "),
          colours::kFrame);
  showStatusWord(console, kBarRow, 18, "Sorting...", colours::kValue);
}

void showBuildComplete(TextConsole& console) {
  // However many lines the survey counted and the groups took, the build is done.
  drawProgressBar(console, kBarRow, kBarColumn, kBarCells, colours::kValue);
  writeAt(console, kBarRow, 16, frameBlank(51), colours::kFrame);
  showStatusWord(console, kBarRow, 18, "Removing Duplicate Records...", colours::kValue);
}

void writeHandoffCount(Files& files, long long written) {
  // A build that wrote nothing hands over 1: the form kiv-j has always been given.
  ReplacementFile handoff = files.startAfresh(kHandoffFile);
  handoff.writeLine(formatNumber(written == 0 ? 1 : written));
  handoff.commit();
}

long long readHandoffCount(Files& files) {
  files.ensureFileExists(kHandoffFile);
  const std::string last = readLastLine(files, kHandoffFile).value_or("");
  files.deleteFile(kHandoffFile);

  std::size_t i = last.find_first_not_of(' ');
  long long count = 0;
  for (; i < last.size() && last[i] >= '0' && last[i] <= '9'; ++i) {
    count = count * 10 + (last[i] - '0');
    if (count > kLargestHandoff) return kLargestHandoff;
  }
  return count;
}

void removeAdjacentPairs(Files& files, WorkFileDraft& draft) {
  WorkFileDraft next(files, kProductHelpFile);
  LineReader help = draft.openForReading();
  LineWriter thinned = next.openForAppending();
  std::string first;
  std::string_view line;
  while (help.next(line)) {
    first.assign(line);
    thinned.writeLine(first);
    if (!help.next(line)) break;
    if (line != first) thinned.writeLine(line);
  }
  help.close();
  thinned.close();
  // One rename puts the new list in place of the old.
  draft.takeOver(next);
}

void removeAdjacentDuplicates(Files& files, WorkFileDraft& draft) {
  for (int pass = 0; pass < 10; ++pass) removeAdjacentPairs(files, draft);
}

}  // namespace kiv
