#include "report_files.h"

#include "line_scan.h"

namespace kiv {

std::string letterFileName(char capital) { return {static_cast<char>(capital - 'A' + 'a'), '.', 'd'}; }

CatalogueInitials surveyInitials(Files& files) {
  CatalogueInitials initials;
  readEachLine(files, "catalog.dat", [&](std::string_view line) {
    ++initials.lines;
    if (!line.empty() && isCapitalLetter(line[0])) initials.capitals[static_cast<std::size_t>(line[0] - 'A')] = true;
  });
  return initials;
}

void removeLetterFiles(Files& files) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = letterFileName(letter);
    // "a.d" and "A.D" are two files to this machine but one name to the suite: remove them all.
    while (files.exists(name)) files.deleteFile(name);
  }
}

}  // namespace kiv
