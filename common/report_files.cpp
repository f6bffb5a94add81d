#include "report_files.h"

namespace kiv {

std::string letterFileName(char capital) { return {static_cast<char>(capital - 'A' + 'a'), '.', 'd'}; }

void removeLetterFiles(Files& files) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = letterFileName(letter);
    // "a.d" and "A.D" are two files to this machine but one name to the suite: remove them all.
    while (files.exists(name)) files.deleteFile(name);
  }
}

}  // namespace kiv
