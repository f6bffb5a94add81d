// The product help file records.hlp and what kiv-h and kiv-j share to build it: the survey of
// first letters, the groups of one first letter, the progress bar both programs draw, the handoff
// count in temp.dat that tells kiv-j where kiv-h left the bar, and the thinning of repeated lines.
//
// records.hlp holds the product types field (characters 36 to 70) of every catalogue line whose
// field is not all blanks, one line each, in this order: first the fields whose first character
// is not a letter; then for each first letter A to Z the fields whose second character is not a
// letter (or missing), then those of the second letters A to Z. A lower-case letter groups with
// its capital (letterRank); the fields are written as they stand. Inside one group the lines keep
// their catalogue order. kiv-h writes the first group and the first letters A to O, kiv-j appends
// P to Z. The order comes from one full pass over catalog.dat per group: only one line is held.
#pragma once

#include <array>
#include <string_view>

#include "files.h"
#include "text.h"
#include "text_console.h"

namespace kiv {

inline constexpr std::string_view kProductHelpFile = "records.hlp";
inline constexpr std::string_view kHandoffFile = "temp.dat";

// The first letters one program builds; the builder also writes the fields that begin with no
// letter, which come before A.
struct LetterRange {
  char first;
  char last;
  bool notALetter;
};
inline constexpr LetterRange kBuilderLetters{'A', 'O', true};  // kiv-h
inline constexpr LetterRange kViewerLetters{'P', 'Z', false};  // kiv-j

// What one pass over catalog.dat finds. Counts are kept wider than the 16 bits of the old design.
struct LetterSurvey {
  long long total = 0;             // lines whose field is not all blanks, whatever the range
  std::array<bool, 27> present{};  // by letterRank of character 36 (0: not a letter), in the range

  bool has(char letter) const { return present[static_cast<std::size_t>(letterRank(letter))]; }
  bool hasNotALetter() const { return present[0]; }
};

// One pass over catalog.dat (which must exist): the total and the first letters of the range.
LetterSurvey surveyProductLetters(Files& files, LetterRange range);

// The working values of one program's part of the build.
struct HelpFileBuild {
  TextConsole& console;
  long long total;        // from the survey: the lines the bar stands for
  long long handedOver;   // the lines kiv-h wrote, as kiv-j read them from temp.dat; 0 in kiv-h
  long long written = 0;  // the lines this program has written to records.hlp

  long long done() const { return written + handedOver; }
};

// Appends the 27 groups of the first letter L to the open records.hlp (second character not a
// letter, then LA to LZ), each gathered by a pass over catalog.dat, counting every line written;
// the bar is redrawn right after the group LM.
void writeLetterGroups(Files& files, OutputFile& help, char letter, HelpFileBuild& build);
// Appends the fields whose first character is not a letter, in one pass, counting them.
void writeNotALetterGroup(Files& files, OutputFile& help, HelpFileBuild& build);

// The bar on row 13 from column 32: done / total of its 29 cells, a half to the even neighbour,
// at most 29. With a total of 0 nothing was counted and the bar shows no cells. The bar is
// written over itself and never erased, so it only grows.
void showBuildProgress(TextConsole& console, long long done, long long total);

// kiv-h's title box row 13: the scale of the bar and "Sorting...".
void showBuildScale(TextConsole& console);
// kiv-j's end of the build: the whole bar, then row 13 of the box cleared for "Removing Duplicate
// Records...".
void showBuildComplete(TextConsole& console);

// temp.dat replaced by one line: the count in the number form (" 57 "), a count of 0 written as 1.
void writeHandoffCount(Files& files, long long written);
// The number the last line of temp.dat begins with, blanks skipped (0 when it begins with no
// digit, is empty or missing); temp.dat is deleted afterwards.
long long readHandoffCount(Files& files);

// One thinning pass over the draft of records.hlp: its lines taken in consecutive pairs, a pair
// of two equal lines (byte for byte) written once, any other pair and an odd last line copied,
// into a new draft, which then takes the first one's place in one rename. The order never
// changes.
void removeAdjacentPairs(Files& files, WorkFileDraft& help);
// The ten passes kiv-j makes, whether or not a pass merged anything.
void removeAdjacentDuplicates(Files& files, WorkFileDraft& help);

}  // namespace kiv
