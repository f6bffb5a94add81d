// The letter files of the alphabetical list: kiv-a splits catalog.dat by the first character of
// each line into a.d ... z.d, and the lines that begin with no letter into 0.d; kiv-b orders each
// of them and removes them afterwards.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "files.h"
#include "text.h"

namespace kiv {

// The groups of the first sort, in report order: 0 for the lines whose first character is not a
// letter, then 1 to 26 for the initials A to Z (letterRank: a lower-case initial goes with its
// capital).
inline constexpr int kNotALetter = 0;
inline constexpr int kInitialGroups = 27;

// The group of a line, or nothing for a line that names no manufacturer: an empty line, or one
// whose name field (characters 1-35, as far as the line goes) is all blanks.
std::optional<int> initialGroup(std::string_view line);

// The letter file of a group: "0.d" for the lines that begin with no letter, "a.d" for A ... "z.d"
// for Z.
std::string letterFileName(int group);

// What one pass over catalog.dat finds: how many lines it has, each one counted, and which groups
// hold at least one of them.
struct CatalogueInitials {
  long lines = 0;
  std::array<bool, kInitialGroups> groups{};

  bool has(int group) const { return groups[static_cast<std::size_t>(group)]; }
};

// Reads catalog.dat from its first line to its end; the caller makes sure that it exists.
CatalogueInitials surveyInitials(Files& files);

// Removes every letter file that exists, whatever the case of its name; none at all is no error.
void removeLetterFiles(Files& files);

}  // namespace kiv
