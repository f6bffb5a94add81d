#include "letter_files.h"

#include "catalogue.h"
#include "line_scan.h"

namespace kiv {

std::optional<int> initialGroup(std::string_view line) {
  // As far as the line goes (substr cuts a short one, without a look of its own on every line).
  const std::string_view name = line.substr(0, CatalogueRecord::kManufacturer.width);
  if (name.find_first_not_of(' ') == std::string_view::npos) return std::nullopt;
  return letterRank(line[0]);
}

std::string letterFileName(int group) {
  if (group == kNotALetter) return "0.d";
  return {static_cast<char>('a' + group - 1), '.', 'd'};
}

CatalogueInitials surveyInitials(Files& files) {
  CatalogueInitials initials;
  readEachLine(files, "catalog.dat", [&](std::string_view line) {
    ++initials.lines;
    if (const std::optional<int> group = initialGroup(line)) initials.groups[static_cast<std::size_t>(*group)] = true;
  });
  return initials;
}

void removeLetterFiles(Files& files) {
  for (int group = 0; group < kInitialGroups; ++group) {
    const std::string name = letterFileName(group);
    // "a.d" and "A.D" are two files to this machine but one name to the suite: remove them all.
    while (files.exists(name)) files.deleteFile(name);
  }
}

}  // namespace kiv
